#include "RelatorioAverbacoes.h"

#include "framework/reports/RelatorioMotor.h"
#include "framework/reports/uRelatorio.h"

#include <QFile>
#include <QString>

#include <stdexcept>

// The resources of a static library are registered by hand.
static void RegistrarRecursosRelatorios() {
  Q_INIT_RESOURCE(relatorios);
}

namespace vx::desk {

std::string LayoutAverbacoesPeriodo() {
  RegistrarRecursosRelatorios();
  QFile arquivo(QStringLiteral(":/vxatm-desk/relatorios/AverbacoesPeriodo.kreport"));
  if (!arquivo.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("O layout do relatório de averbações não está no programa");
  }
  return arquivo.readAll().toStdString();
}

std::unique_ptr<framework::TRelatorioMotor> RelatorioAverbacoes(TControladorDesk& controlador,
                                                                const TFiltroLog& filtro) {
  auto linhas = controlador.Averbacoes(filtro);
  auto relatorio = std::make_unique<framework::TRelatorioMotor>(LayoutAverbacoesPeriodo(),
                                                                controlador.Ferramentas());
  relatorio->SetDados(std::move(*linhas));
  relatorio->SetNomeDocumento(controlador.Texto("Averbações do período"));
  return relatorio;
}

void ImprimirAverbacoes(TControladorDesk& controlador, framework::TRelatorio& emissao,
                        const TFiltroLog& filtro, const std::string& dispositivo,
                        const std::string& arquivo, bool exibeTelaOpcoes) {
  const auto relatorio = RelatorioAverbacoes(controlador, filtro);
  emissao.Emitir(*relatorio, std::string(kRelatorioAverbacoes),
                 static_cast<int>(kControleLayoutAverbacoes), false, dispositivo, arquivo, true,
                 exibeTelaOpcoes, true);
}

}  // namespace vx::desk
