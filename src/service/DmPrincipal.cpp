#include "service/DmPrincipal.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <system_error>

#include "atm/ATMWebSvrPortType.h"
#include "vxframework/platform/TextFile.h"

namespace vx {
namespace {

bool Utf8Valido(std::string_view bytes) {
  return FromCodePage(bytes, "UTF-8") == bytes;
}

void GravarBytes(const std::filesystem::path& arquivo, const std::string& bytes) {
  std::ofstream out(arquivo, std::ios::binary | std::ios::trunc);
  if (out) {
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
  }
  if (!out) {
    const int erro = errno;
    throw std::runtime_error("Não foi possível gravar o arquivo " + arquivo.string() + ": " +
                             std::strerror(erro));
  }
}

// Stream bytes to lines and back to a file: the mark (if any) selects the
// encoding and is written again. Without one, text that is valid UTF-8 (as
// the SOAP messages are) is taken as UTF-8 and written back byte for byte,
// whatever the process's code page; anything else is in the process's 8-bit
// code page. Every line ends in CR LF. Returns the lines (UTF-8).
std::vector<std::string> GravarLinhas(const std::filesystem::path& arquivo,
                                      std::string_view bytes) {
  if (DetectEncoding(bytes) == TextEncoding::Ansi && Utf8Valido(bytes)) {
    std::vector<std::string> linhas = SplitLines(bytes);
    GravarBytes(arquivo, JoinLines(linhas));
    return linhas;
  }
  TextEncoding encoding = TextEncoding::Ansi;
  const std::string texto = DecodeText(bytes, &encoding);
  std::vector<std::string> linhas = SplitLines(texto);
  WriteTextFile(arquivo, linhas, encoding);
  return linhas;
}

}  // namespace

TdmPrincipal::TdmPrincipal(std::filesystem::path pastaSpool)
    : FPastaAtem(std::move(pastaSpool) / "ATEM") {
  FHTTPRIO1.OnBeforeExecute = [this](const std::string& method, std::string_view request) {
    HTTPRIO1BeforeExecute(method, request);
  };
  FHTTPRIO1.OnAfterExecute = [this](const std::string& method, std::string_view response,
                                    const THTTPRIO::TRespostaDecodificada& texto) {
    HTTPRIO1AfterExecute(method, response, texto);
  };
}

void TdmPrincipal::SetNumTransVenda(const std::string& Value) {
  const bool separador = Value.find_first_of("/\\") != std::string::npos;
  bool controle = false;
  for (const char c : Value) {
    controle = controle || static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
  }
  if (separador || controle || Value == "." || Value == "..") {
    throw std::invalid_argument("Número de transação inválido para nome de arquivo: \"" + Value +
                                "\"");
  }
  FNumTransVenda = Value;
}

std::filesystem::path TdmPrincipal::ArquivoRequest() const {
  return FPastaAtem / ("atem_transacao_" + FNumTransVenda + "_request.xml");
}

std::filesystem::path TdmPrincipal::ArquivoResponse() const {
  return FPastaAtem / ("atem_transacao_" + FNumTransVenda + "_response.xml");
}

std::string TdmPrincipal::XmlText() const {
  return JoinLines(slXml);
}

void TdmPrincipal::CriarPasta() const {
  // Only the last folder; a failure shows up in the file write that follows.
  std::error_code ignorado;
  std::filesystem::create_directory(FPastaAtem, ignorado);
}

std::string TdmPrincipal::MascararSenha(std::string_view SOAPRequest) {
  static constexpr std::string_view kAbre = "<senha>";
  static constexpr std::string_view kFecha = "</senha>";
  std::string out;
  out.reserve(SOAPRequest.size());
  std::size_t pos = 0;
  while (true) {
    const std::size_t abre = SOAPRequest.find(kAbre, pos);
    if (abre == std::string_view::npos) {
      break;
    }
    const std::size_t inicio = abre + kAbre.size();
    const std::size_t fecha = SOAPRequest.find(kFecha, inicio);
    if (fecha == std::string_view::npos) {
      break;
    }
    out.append(SOAPRequest.substr(pos, inicio - pos));
    out.append(kSenhaMascarada);
    out.append(kFecha);
    pos = fecha + kFecha.size();
  }
  out.append(SOAPRequest.substr(pos));
  return out;
}

void TdmPrincipal::HTTPRIO1BeforeExecute(const std::string& /*MethodName*/,
                                         std::string_view SOAPRequest) {
  CriarPasta();
  slXmlRequest.clear();
  slXmlRequest = GravarLinhas(ArquivoRequest(), MascararSenha(SOAPRequest));
}

void TdmPrincipal::HTTPRIO1AfterExecute(const std::string& /*MethodName*/,
                                        std::string_view SOAPResponse,
                                        const THTTPRIO::TRespostaDecodificada& Texto) {
  CriarPasta();
  slXmlResponse.clear();
  const std::string texto = ATMMascararSenhaXml(Texto.Texto, FSenhaWebService);
  slXmlResponse = SplitLines(texto);
  const TextEncoding marca = DetectEncoding(SOAPResponse);
  if (marca == TextEncoding::Ansi) {
    // The bytes as they came, line breaks as CR LF, the password masked as
    // the answer's charset spells it.
    const std::string bytes = ATMMascararSenhaXml(SOAPResponse, FSenhaWebService, Texto.Charset);
    GravarBytes(ArquivoResponse(), JoinLines(SplitLines(bytes)));
  } else {
    WriteTextFile(ArquivoResponse(), slXmlResponse, marca);  // the mark's encoding, kept
  }
  slXml.clear();
  slXml.push_back(JoinLines(slXmlResponse));
}

}  // namespace vx
