/*
 * Builds and prints the endorsements report. The standard layout is read from the desk's
 * compiled-in Qt resource. The controller's rows for the filter are copied into a new table with
 * three extra columns: the kind in words, the row count and the value total. That table and the
 * layout become a TRelatorioDeLayout named through the controller's translation, which the
 * caller's print dialogue then emits.
 */
#include "RelatorioAverbacoes.h"

#include "TipoEnvioDesk.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/Relatorio.h"
#include "vxframework/reports/RelatorioDeLayout.h"

#include <QFile>
#include <QString>

#include <stdexcept>

// The resources of a static library are registered by hand.
static void RegistrarRecursosRelatorios() {
  // Q_INIT_RESOURCE cannot be used inside a namespace, hence this global helper.
  Q_INIT_RESOURCE(relatorios);
}

namespace vx::desk {

std::string LayoutAverbacoesPeriodo() {
  // Registers before each read, since a resource path resolves only once its library's resources
  // are registered.
  RegistrarRecursosRelatorios();
  QFile arquivo(QStringLiteral(":/vxatm-desk/relatorios/AverbacoesPeriodo.kreport"));
  if (!arquivo.open(QIODevice::ReadOnly)) {
    throw std::runtime_error("O layout do relatório de averbações não está no programa");
  }
  return arquivo.readAll().toStdString();
}

db::MemTable LinhasDoRelatorio(const db::MemTable& averbacoes) {
  std::vector<db::MemTable::Column> colunas = averbacoes.Columns();
  // value() throws std::bad_optional_access when the column is absent, so the controller's rows
  // must carry TIPOENVIO and VLRAVERBACAO.
  const std::size_t tipo = averbacoes.ColumnIndex("TIPOENVIO").value();
  const std::size_t valor = averbacoes.ColumnIndex("VLRAVERBACAO").value();
  double total = 0;
  // Only double values are summed. For 100.0, null and 50.5 the total is 150.5.
  for (std::size_t i = 0; i < averbacoes.RecordCount(); ++i) {
    if (const auto* numero = std::get_if<double>(&averbacoes.At(i, valor))) {
      total += *numero;
    }
  }
  // The extras are appended after the original columns, matching the copy order below.
  colunas.push_back({std::string(kColunaTipoEmPalavras), db::FieldType::String});
  colunas.push_back({std::string(kColunaQuantidade), db::FieldType::Integer});
  colunas.push_back({std::string(kColunaTotal), db::FieldType::Float});
  std::vector<std::vector<db::Value>> linhas;
  for (std::size_t i = 0; i < averbacoes.RecordCount(); ++i) {
    std::vector<db::Value> linha;
    for (std::size_t c = 0; c < averbacoes.Columns().size(); ++c) {
      linha.push_back(averbacoes.At(i, c));
    }
    const auto* codigo = std::get_if<std::string>(&averbacoes.At(i, tipo));
    // A non-text kind gives empty words, and an unknown code is shown as stored.
    linha.emplace_back(codigo ? TipoEnvioEmPalavras(*codigo) : std::string());
    // Count and total repeat on every row; three rows each carry 3. No input rows gives no output
    // rows.
    linha.emplace_back(static_cast<std::int64_t>(averbacoes.RecordCount()));
    linha.emplace_back(total);
    linhas.push_back(std::move(linha));
  }
  return db::MemTable(std::move(colunas), std::move(linhas));
}

std::unique_ptr<framework::TRelatorioDeLayout> RelatorioAverbacoes(TControladorDesk& controlador,
                                                                   const TFiltroLog& filtro) {
  auto linhas = std::make_unique<db::MemTable>(LinhasDoRelatorio(*controlador.Averbacoes(filtro)));
  auto relatorio = std::make_unique<framework::TRelatorioDeLayout>(LayoutAverbacoesPeriodo(),
                                                                   controlador.Ferramentas());
  // Moved out of the temporary heap table, which is freed when this function returns.
  relatorio->SetDados(std::move(*linhas));
  relatorio->SetNomeDocumento(controlador.Texto("Averbações do período"));
  return relatorio;
}

void ImprimirAverbacoes(TControladorDesk& controlador, framework::TRelatorio& emissao,
                        const TFiltroLog& filtro, const std::string& dispositivo,
                        const std::string& arquivo, bool exibeTelaOpcoes) {
  // The report is owned here and lives until Emitir returns.
  const auto relatorio = RelatorioAverbacoes(controlador, filtro);
  emissao.Emitir(*relatorio, std::string(kRelatorioAverbacoes),
                 static_cast<int>(kControleLayoutAverbacoes), false, dispositivo, arquivo, true,
                 exibeTelaOpcoes, true);
}

}  // namespace vx::desk
