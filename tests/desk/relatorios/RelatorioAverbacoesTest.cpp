// The desk's report "Averbações do período" printed by the engine through
// the framework's print dialogue (TRelatorio::Emitir, without the option
// dialog): a PDF read back with pdftotext (title, period, the user's name,
// the server's day, the rows' values and the value in words, the page
// count), the text file device, and a period without endorsements, which
// prints nothing and says so.

#include "AverbacoesFixture.h"
#include "RelatorioAverbacoes.h"
#include "TipoEnvioDesk.h"
#include "VersaoDesk.h"
#include "support/Arquivos.h"
#include "vxframework/platform/TextFile.h"
#include "vxframework/reports/FuncoesRelatorio.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <fmt/format.h>

#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>

namespace vx::test {
namespace {

namespace fs = std::filesystem;

// The words of a text joined by single blanks.
std::string Palavras(const std::string& texto) {
  std::istringstream entrada(texto);
  std::string palavra;
  std::string junto;
  while (entrada >> palavra) {
    junto += (junto.empty() ? "" : " ") + palavra;
  }
  return junto;
}

// What a command writes.
std::string Saida(const std::string& comando) {
  std::unique_ptr<FILE, int (*)(FILE*)> saida(::popen(comando.c_str(), "r"), ::pclose);
  if (!saida) {
    return {};
  }
  std::string texto;
  char bloco[4096];
  std::size_t lidos = 0;
  while ((lidos = std::fread(bloco, 1, sizeof bloco, saida.get())) > 0) {
    texto.append(bloco, lidos);
  }
  return texto;
}

// The PDF's lines as they lie on the page.
std::vector<std::string> LinhasDoPdf(const fs::path& pdf) {
  std::vector<std::string> linhas;
  std::istringstream entrada(Saida("pdftotext -layout -enc UTF-8 '" + pdf.string() + "' - 2>&1"));
  for (std::string linha; std::getline(entrada, linha);) {
    linhas.push_back(Palavras(linha));
  }
  return linhas;
}

// The PDF's line that holds `parte`; empty when none does.
std::string LinhaDoPdf(const fs::path& pdf, const std::string& parte) {
  for (const std::string& linha : LinhasDoPdf(pdf)) {
    if (linha.find(parte) != std::string::npos) {
      return linha;
    }
  }
  return {};
}

// The PDF's text in the order it was drawn (a wrapped field's lines stay
// together), its words joined by single blanks.
std::string TextoDoPdf(const fs::path& pdf) {
  return Palavras(Saida("pdftotext -raw -enc UTF-8 '" + pdf.string() + "' - 2>&1"));
}

std::string DiaBr(const DateTime& dia) {
  return fmt::format("{:02d}/{:02d}/{:04d}", dia.day, dia.month, dia.year);
}

// The messages Qt and the engine write (to standard error, by default)
// while it lives.
class TMensagensQt {
 public:
  TMensagensQt() : fAnterior(qInstallMessageHandler(&TMensagensQt::Guardar)) { Ativa() = this; }
  ~TMensagensQt() {
    qInstallMessageHandler(fAnterior);
    Ativa() = nullptr;
  }
  TMensagensQt(const TMensagensQt&) = delete;
  TMensagensQt& operator=(const TMensagensQt&) = delete;
  const std::vector<std::string>& Mensagens() const { return fMensagens; }

 private:
  static TMensagensQt*& Ativa() {
    static TMensagensQt* ativa = nullptr;
    return ativa;
  }
  static void Guardar(QtMsgType, const QMessageLogContext& contexto, const QString& texto) {
    if (Ativa() != nullptr) {
      Ativa()->fMensagens.push_back(std::string(contexto.category ? contexto.category : "") + ": " +
                                    texto.toStdString());
    }
  }
  QtMessageHandler fAnterior;
  std::vector<std::string> fMensagens;
};

class DeskRelatorioAverbacoes : public AverbacoesFixture {
 protected:
  void SetUp() override {
    AverbacoesFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    pasta_ = folder_.Path() / "relatorios";
    fs::create_directories(pasta_ / "erp");
    // The site's customised layouts would live here; there is none.
    Exec("UPDATE VXPARAMFILIAL SET VALOR = '" + (pasta_ / "erp").string() +
         "/' WHERE NOME = 'CON_DIRORVALIS'");
    log_ = EscreverLog();
  }

  // Prints the period's report to `dispositivo` as the desk does, without
  // the option dialog.
  // (With VX_RELATORIOS_GUARDAR naming a folder, the file printed is
  // copied there, engine by engine, to be looked at.)
  void Imprimir(desk::TControladorDesk& desk, const desk::TFiltroLog& filtro,
                const std::string& dispositivo, const fs::path& arquivo) {
    framework::TRelatorio emissao(desk.Ferramentas());
    desk::ImprimirAverbacoes(desk, emissao, filtro, dispositivo, arquivo.string(), false);
    if (const char* guardar = std::getenv("VX_RELATORIOS_GUARDAR");
        guardar && fs::exists(arquivo)) {
      fs::create_directories(guardar);
      fs::copy_file(
          arquivo, fs::path(guardar) / (EngineName(GetParam()) + "-" + arquivo.filename().string()),
          fs::copy_options::overwrite_existing);
    }
  }

  std::string NomeDoUsuario() {
    return Text("SELECT NOME AS V FROM VXEMPR WHERE MATRICULA = " + std::to_string(kGerente));
  }

  fs::path pasta_;
  std::vector<TLinhaLog> log_;
  framework::TDialogosRoteiro dialogos_;
};

TEST_P(DeskRelatorioAverbacoes, ThePdfShowsTheHeaderTheRowsAndTheValuesInWords) {
  auto& desk = Gerente(&dialogos_);
  const DateTime antes = desk.Ferramentas().ObterDataHoraServidor();
  const fs::path pdf = pasta_ / "averbacoes.pdf";
  std::vector<std::string> mensagens;
  {
    const TMensagensQt espiao;
    Imprimir(desk, Periodo(), "pdf", pdf);
    mensagens = espiao.Mensagens();
  }
  const DateTime depois = desk.Ferramentas().ObterDataHoraServidor();
  // The growing fields are read without the engine's warnings (its
  // "kproperty: INCOMPATIBLE TYPES ... can-grow" on standard error).
  for (const std::string& mensagem : mensagens) {
    EXPECT_EQ(mensagem.find("kproperty"), std::string::npos) << mensagem;
    EXPECT_EQ(mensagem.find("INCOMPATIBLE"), std::string::npos) << mensagem;
  }
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(Ler(pdf).rfind("%PDF", 0), 0U);
  const std::string texto = TextoDoPdf(pdf);

  const auto contem = [&](const std::string& parte) {
    EXPECT_NE(texto.find(parte), std::string::npos) << "missing: " << parte << "\n" << texto;
  };
  contem("Averbações do período");
  contem("Período: 04/03/2024 a 06/03/2024");
  const std::string usuario = NomeDoUsuario();
  ASSERT_FALSE(usuario.empty());
  contem("Usuário: " + usuario);
  const std::string emitido = LinhaDoPdf(pdf, "Emitido em");
  EXPECT_TRUE(emitido.find("Emitido em " + DiaBr(antes)) != std::string::npos ||
              emitido.find("Emitido em " + DiaBr(depois)) != std::string::npos)
      << emitido;
  contem("Página 1/1");
  // The accepted rows of the period, with their values and in words.
  // The kind in words, as the log page shows it, never the stored code.
  for (const std::size_t i : {0U, 1U, 2U, 4U, 5U}) {
    const std::string linha = LinhaDoPdf(pdf, std::to_string(log_[i].numTransVenda));
    EXPECT_NE(linha.find(std::to_string(log_[i].numTransVenda) + " " +
                         desk::TipoEnvioEmPalavras(log_[i].tipoEnvio)),
              std::string::npos)
        << linha;
    EXPECT_EQ(texto.find(log_[i].tipoEnvio), std::string::npos) << texto;
  }
  contem("AVB-0001");
  contem("Seguradora Alfa");
  contem("1.234,50");
  contem("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA CENTAVOS");
  contem("AVB-0002");
  contem("Seguradora Beta");
  contem("10,50");
  contem("DEZ REAIS E CINQUENTA CENTAVOS");
  // The rows whose answer gave no insurer's data say why.
  contem("não pôde ser lida");
  contem("Falha interna");
  contem("não traz os dados do seguro");
  // Neither the second insurer of an answer, nor the day before, nor a
  // refusal.
  for (const char* ausente : {"AVB-9999", "Seguradora Errada", "AVB-0000", "Recusado"}) {
    EXPECT_EQ(texto.find(ausente), std::string::npos) << ausente << "\n" << texto;
  }
  EXPECT_TRUE(dialogos_.Mostrados().empty()) << dialogos_.Mostrados().front().Texto;
  // One A4 page (portrait: the engine places the page footer of a landscape
  // page below the paper).
  const std::string info = Palavras(Saida("pdfinfo '" + pdf.string() + "' 2>&1"));
  EXPECT_NE(info.find("Pages: 1 "), std::string::npos) << info;
  EXPECT_NE(info.find("Page size: 595 x 842 pts (A4)"), std::string::npos) << info;
  // The print dialogue's copy of the standard layout is gone.
  for (const auto& entrada : fs::directory_iterator(spool_)) {
    EXPECT_NE(entrada.path().extension(), ".kreport") << entrada.path();
  }
}

TEST_P(DeskRelatorioAverbacoes, EveryPageHasTheHeaderAndItsNumberOfAll) {
  // Enough endorsements of one invoice for several pages, each value once.
  const TLinhaLog& nota = log_.at(1);
  constexpr int kLinhas = 90;
  for (int i = 1; i <= kLinhas; ++i) {
    db::Query q(*session);
    q.SQL().Add(
        "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, NUMTRANSVENDA, CODFILIAL) "
        "VALUES (:D, 'AVERBARNFE', :X, :N, :F)");
    q.ParamByName("D").SetAsDateTime(Dia(1).AddSeconds(i * 60));
    q.ParamByName("X").SetAsString(
        Averbado(Seguro(fmt::format("PAG-{:03d}", i), "Seguradora Gama", "1", "1")));
    q.ParamByName("N").SetAsFloat(static_cast<double>(nota.numTransVenda));
    q.ParamByName("F").SetAsString(nota.codFilial);
    q.ExecSQL();
  }
  auto& desk = Gerente(&dialogos_);
  const fs::path pdf = pasta_ / "paginas.pdf";
  Imprimir(desk, Periodo(), "pdf", pdf);
  const std::string info = Palavras(Saida("pdfinfo '" + pdf.string() + "' 2>&1"));
  const auto inicio = info.find("Pages: ");
  ASSERT_NE(inicio, std::string::npos) << info;
  const int paginas = std::stoi(info.substr(inicio + 7));
  ASSERT_GE(paginas, 2);
  for (int pagina = 1; pagina <= paginas; ++pagina) {
    const std::string numero = std::to_string(pagina);
    const std::string texto = Palavras(Saida("pdftotext -raw -enc UTF-8 -f " + numero + " -l " +
                                             numero + " '" + pdf.string() + "' - 2>&1"));
    SCOPED_TRACE("page " + numero);
    EXPECT_NE(texto.find("Averbações do período"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Período: 04/03/2024 a 06/03/2024"), std::string::npos) << texto;
    EXPECT_NE(texto.find("Página " + numero + "/" + std::to_string(paginas)), std::string::npos)
        << texto;
  }
  // No row lost or printed twice across the pages.
  const std::string todas = TextoDoPdf(pdf);
  for (int i = 1; i <= kLinhas; ++i) {
    const std::string numero = fmt::format("PAG-{:03d}", i);
    const auto primeira = todas.find(numero);
    EXPECT_NE(primeira, std::string::npos) << numero;
    EXPECT_EQ(todas.find(numero, primeira + 1), std::string::npos) << numero;
  }
}

TEST_P(DeskRelatorioAverbacoes, TheTextFileHasTheRowsInTheOrderOfTime) {
  auto& desk = Gerente(&dialogos_);
  const fs::path arquivo = pasta_ / "averbacoes.txt";
  Imprimir(desk, Periodo(), "text", arquivo);
  const std::string texto = FromCodePage(Ler(arquivo), AnsiCodePage());
  std::vector<std::string> linhas;
  std::istringstream entrada(texto);
  for (std::string linha; std::getline(entrada, linha);) {
    linhas.push_back(linha);
  }
  const auto linhaCom = [&](const std::string& parte) -> std::size_t {
    for (std::size_t i = 0; i < linhas.size(); ++i) {
      if (linhas[i].find(parte) != std::string::npos) {
        return i;
      }
    }
    ADD_FAILURE() << "no line with " << parte << "\n" << texto;
    return linhas.size();
  };
  const std::size_t truncada = linhaCom("não pôde ser lida");
  const std::size_t alfa = linhaCom("AVB-0001");
  const std::size_t beta = linhaCom("AVB-0002");
  const std::size_t falha = linhaCom("Falha interna");
  const std::size_t semDados = linhaCom("não traz os dados do seguro");
  EXPECT_LT(truncada, alfa);
  EXPECT_LT(alfa, beta);
  EXPECT_LT(beta, falha);
  EXPECT_LT(falha, semDados);
  // A row: its values on one line, the endorsement number on the next.
  const std::size_t linhaAlfa = linhaCom("Seguradora Alfa");
  ASSERT_LT(linhaAlfa + 1, linhas.size());
  EXPECT_EQ(Palavras(linhas[linhaAlfa]),
            Palavras(log_[1].codFilial + " " + std::to_string(log_[1].numTransVenda) + " " +
                     desk::TipoEnvioEmPalavras(log_[1].tipoEnvio) +
                     " Seguradora Alfa 1.234,50 UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E "
                     "CINQUENTA CENTAVOS"));
  EXPECT_EQ(Palavras(linhas[linhaAlfa + 1]), "AVB-0001");
  EXPECT_NE(texto.find("Averbações do período"), std::string::npos) << texto;
  EXPECT_NE(texto.find("Usuário: " + NomeDoUsuario()), std::string::npos) << texto;
  EXPECT_TRUE(dialogos_.Mostrados().empty()) << dialogos_.Mostrados().front().Texto;
}

// The closing line: how many endorsements the period had and the sum of
// their endorsed values (a row whose answer gave no value adds nothing);
// the value column holds the largest amount a row may carry without
// running into the next column.
TEST_P(DeskRelatorioAverbacoes, TheClosingLineCountsTheEndorsementsAndSumsTheirValues) {
  auto& desk = Gerente(&dialogos_);
  const fs::path pdf = pasta_ / "totais.pdf";
  Imprimir(desk, Periodo(), "pdf", pdf);
  // Five accepted rows in the period: 1.234,50 and 10,50 carry a value.
  EXPECT_EQ(LinhaDoPdf(pdf, "Averbações no período:"),
            "Averbações no período: 5 Total averbado: 1.245,00");

  const TLinhaLog& nota = log_.at(2);
  db::Query q(*session);
  q.SQL().Add(
      "INSERT INTO VXINTEGRACAOATEMLOG (DTLOG, TIPOENVIO, XMLRETORNO, NUMTRANSVENDA, CODFILIAL) "
      "VALUES (:D, 'AVERBARCTE', :X, :N, :F)");
  q.ParamByName("D").SetAsDateTime(Dia(2, 9));
  q.ParamByName("X").SetAsString(
      Averbado(Seguro("AVB-MAX", "Seguradora Gama", "33444555000163", "999999999999.99")));
  q.ParamByName("N").SetAsFloat(static_cast<double>(nota.numTransVenda));
  q.ParamByName("F").SetAsString(nota.codFilial);
  q.ExecSQL();
  const fs::path maior = pasta_ / "maior.pdf";
  Imprimir(desk, Periodo(), "pdf", maior);
  EXPECT_EQ(LinhaDoPdf(maior, "Averbações no período:"),
            "Averbações no período: 6 Total averbado: 1.000.000.001.244,99");
  // The words' boxes: the amount whole, right of the insurer's column and
  // left of the value in words.
  const std::string caixas = Saida("pdftotext -bbox -enc UTF-8 '" + maior.string() + "' - 2>&1");
  const auto caixa = [&](const std::string& palavra) {
    const std::size_t fim = caixas.find(">" + palavra + "</word>");
    EXPECT_NE(fim, std::string::npos) << palavra;
    const std::size_t inicio = caixas.rfind("<word", fim);
    const std::string linha = caixas.substr(inicio, fim - inicio);
    const auto numero = [&](const char* nome) {
      const std::size_t p = linha.find(std::string(nome) + "=\"");
      return p == std::string::npos ? -1.0 : std::stod(linha.substr(p + std::strlen(nome) + 2));
    };
    return std::pair{numero("xMin"), numero("xMax")};
  };
  const auto [valorInicio, valorFim] = caixa("999.999.999.999,99");
  const auto [extensoInicio, extensoFim] = caixa("NOVECENTOS");
  const auto [seguradoraInicio, seguradoraFim] = caixa("Gama");
  EXPECT_GT(valorInicio, seguradoraFim);
  EXPECT_LT(valorFim, extensoInicio);
  EXPECT_LT(extensoInicio, extensoFim);
}

TEST_P(DeskRelatorioAverbacoes, AnEmptyPeriodPrintsNothingAndSaysSo) {
  auto& desk = Gerente(&dialogos_);
  desk::TFiltroLog vazio;
  vazio.inicio = Dia(10);
  vazio.fim = Dia(12);
  const fs::path pdf = pasta_ / "vazio.pdf";
  Imprimir(desk, vazio, "pdf", pdf);
  EXPECT_FALSE(fs::exists(pdf));
  ASSERT_EQ(dialogos_.Mostrados().size(), 1U);
  EXPECT_EQ(dialogos_.Mostrados()[0].Texto, "Não existem dados a serem impressos!");
}

// The report's standard layout needs no customised layout: it prints with
// the ERP folder's parameter missing, as --relatorio-pdf does.
TEST_P(DeskRelatorioAverbacoes, PrintsWithoutTheErpFolderParameter) {
  Exec("DELETE FROM VXPARAMFILIAL WHERE NOME = 'CON_DIRORVALIS'");
  auto& desk = Gerente(&dialogos_);
  const fs::path pdf = pasta_ / "sem-pasta.pdf";
  Imprimir(desk, Periodo(), "pdf", pdf);
  EXPECT_TRUE(dialogos_.Mostrados().empty()) << dialogos_.Mostrados()[0].Texto;
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_NE(TextoDoPdf(pdf).find(NomeDoUsuario()), std::string::npos);
}

// The desk gives itself the build's version once: the report function and
// the messages' information strip show it.
TEST_P(DeskRelatorioAverbacoes, AplicativoVersaoIsTheDesksBuildVersion) {
  auto& desk = Gerente(&dialogos_);
  framework::SetVersaoExecutavel({});
  framework::TFuncoesRelatorio funcoes(desk.Ferramentas(), nullptr);
  EXPECT_EQ(funcoes.AplicativoVersao().toStdString(), "");
  desk::IniciarVersaoDesk();
  const std::string versao = desk::VersaoDesk();
  EXPECT_FALSE(versao.empty());
  EXPECT_EQ(versao.find_first_not_of("0123456789."), std::string::npos) << versao;
  EXPECT_EQ(funcoes.AplicativoVersao().toStdString(), versao);
  EXPECT_NE(framework::TextoFaixaInformacao().find(" " + versao), std::string::npos)
      << framework::TextoFaixaInformacao();
  framework::SetVersaoExecutavel({});
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(DeskRelatorioAverbacoes);

}  // namespace vx::test
