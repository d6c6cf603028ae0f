/*
 * Implements the engine-printed report: the layout is kept as text, checked by building an engine
 * from it, and each print builds a fresh engine with the rows and hands it to a widget output or
 * writes a file. The screen and printer outputs come from one process-wide factory, set through
 * RegistrarSaidaInterativa. Until a factory is registered, those two devices are refused.
 */
#include "vxframework/reports/RelatorioDeLayout.h"

#include "vxframework/reports/MotorRelatorio.h"

#include <QString>

namespace vx::framework {

namespace {

// Passing the size explicitly keeps a zero byte inside the text from cutting it short.
QString ParaQString(const std::string& texto) {
  return QString::fromUtf8(texto.data(), static_cast<int>(texto.size()));
}

TRelatorioDeLayout::TFabricaSaidaInterativa& FabricaSaidaInterativa() {
  // This is a function-local static, so it exists at first use, and it starts empty.
  static TRelatorioDeLayout::TFabricaSaidaInterativa fabrica;
  return fabrica;
}

}  // namespace

void TRelatorioDeLayout::RegistrarSaidaInterativa(TFabricaSaidaInterativa fabrica) {
  FabricaSaidaInterativa() = std::move(fabrica);
}

TRelatorioDeLayout::TRelatorioDeLayout(const std::string& layout, TVXFerramentas& ferramentas)
    : fFerramentas(ferramentas) {
  CarregarLayout(layout);
}

TEstadoDados TRelatorioDeLayout::EstadoDados() const {
  if (!fDados) {
    return TEstadoDados::SemFonte;
  }
  // Rows with the cursor past the last record count as Vazio, the same as an empty table.
  return fDados->IsEmpty() || fDados->Eof() ? TEstadoDados::Vazio : TEstadoDados::ComDados;
}

std::vector<std::string> TRelatorioDeLayout::Colunas() const {
  std::vector<std::string> colunas;
  if (fDados) {
    for (const db::MemTable::Column& coluna : fDados->Columns()) {
      colunas.push_back(coluna.name);
    }
  }
  return colunas;
}

void TRelatorioDeLayout::CarregarLayout(const std::string& texto) {
  // Refused here, while the layout held stays as it was.
  const TMotorRelatorio motor(ParaQString(texto), fFerramentas);
  fLayout = texto;
}

void TRelatorioDeLayout::Imprimir(const TConfiguracaoImpressao& configuracao) {
  const bool texto = configuracao.Dispositivo == kDispositivoTexto;
  const bool interativo = configuracao.Dispositivo == kDispositivoTela ||
                          configuracao.Dispositivo == kDispositivoImpressora;
  // Only the four known devices get past this check; "email", for example, throws before any
  // output is made.
  if (!texto && !interativo && configuracao.Dispositivo != kDispositivoPdf) {
    throw ERelatorio("Dispositivo de impressão indisponível: " + configuracao.Dispositivo);
  }
  std::unique_ptr<TSaidaInterativa> saida;
  if (interativo) {
    if (FabricaSaidaInterativa()) {
      saida = FabricaSaidaInterativa()();
    }
    // This covers both cases: no factory registered, and a factory that returns nothing.
    if (!saida) {
      throw ERelatorio("Dispositivo de impressão indisponível: " + configuracao.Dispositivo);
    }
  } else if (configuracao.ArquivoTexto.empty()) {
    throw ERelatorio("Dispositivo " + configuracao.Dispositivo + " sem arquivo de saída");
  }
  // Building the engine here means a layout loaded since the last print is the one used.
  TMotorRelatorio motor(ParaQString(fLayout), fFerramentas);
  if (fDados) {
    motor.SetDados(*fDados);
  }
  if (configuracao.Dispositivo == kDispositivoTela) {
    saida->Visualizar(motor, configuracao, fNomeDocumento);
  } else if (configuracao.Dispositivo == kDispositivoImpressora) {
    saida->ImprimirNaImpressora(motor, configuracao, fImpressora, fNomeDocumento);
  } else if (texto) {
    motor.GravarTexto(configuracao.ArquivoTexto);
  } else {
    motor.GravarPdf(configuracao.ArquivoTexto);
  }
}

}  // namespace vx::framework
