/*
 * Keeps a report layout as text and prints it through TMotorRelatorio. The constructor and
 * CarregarLayout check a layout by building an engine over it before storing the text. Imprimir
 * builds a new engine from the stored text, hands it the rows when SetDados gave any, and writes a
 * text or PDF file. EstadoDados tells the caller whether there are rows to print.
 */
#include "framework/reports/RelatorioMotor.h"

#include "framework/reports/MotorRelatorio.h"

#include <QString>

namespace vx::framework {

namespace {

// The length is passed explicitly, so the whole std::string is converted as UTF-8 rather than
// stopping at the first nul byte.
QString ParaQString(const std::string& texto) {
  return QString::fromUtf8(texto.data(), static_cast<int>(texto.size()));
}

}  // namespace

TRelatorioMotor::TRelatorioMotor(const std::string& layout, TVXFerramentas& ferramentas)
    : fFerramentas(ferramentas) {
  CarregarLayout(layout);
}

TEstadoDados TRelatorioMotor::EstadoDados() const {
  if (!fDados) {
    return TEstadoDados::SemFonte;
  }
  // An empty table and a table whose cursor is past its last row both count as Vazio.
  return fDados->IsEmpty() || fDados->Eof() ? TEstadoDados::Vazio : TEstadoDados::ComDados;
}

void TRelatorioMotor::CarregarLayout(const std::string& texto) {
  // Refused here, while the layout held stays as it was.
  const TMotorRelatorio motor(ParaQString(texto), fFerramentas);
  // This assignment is reached only after the engine accepted the text.
  fLayout = texto;
}

void TRelatorioMotor::Imprimir(const TConfiguracaoImpressao& configuracao) {
  const bool texto = configuracao.Dispositivo == kDispositivoTexto;
  // Only the two file devices are accepted. Both need an output path, the PDF device included, and
  // each is checked before an engine is built.
  if (!texto && configuracao.Dispositivo != kDispositivoPdf) {
    throw ERelatorio("Dispositivo de impressão indisponível: " + configuracao.Dispositivo);
  }
  if (configuracao.ArquivoTexto.empty()) {
    throw ERelatorio("Dispositivo " + configuracao.Dispositivo + " sem arquivo de saída");
  }
  // Each print builds a new engine from the text, so nothing rendered by an earlier print carries
  // over.
  TMotorRelatorio motor(ParaQString(fLayout), fFerramentas);
  if (fDados) {
    motor.SetDados(*fDados);
  }
  if (texto) {
    motor.GravarTexto(configuracao.ArquivoTexto);
  } else {
    motor.GravarPdf(configuracao.ArquivoTexto);
  }
}

}  // namespace vx::framework
