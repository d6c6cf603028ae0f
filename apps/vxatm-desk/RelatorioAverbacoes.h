#pragma once

// The desk's report "Averbações do período": the endorsements the log
// accepted in a period, with the insurer's data read from each answer, the
// value in words, the logged user's name and the server's time, printed
// through the framework's print dialogue (standard layout, or the site's
// customised one). The standard layout is built into the desk.

#include "ControladorDesk.h"
#include "vxframework/db/MemTable.h"

#include <memory>
#include <string>
#include <string_view>

namespace vx::framework {
class TRelatorio;
class TRelatorioDeLayout;
}  // namespace vx::framework

namespace vx::desk {

// The layout's name in the print dialogue: the site's customised layout is
// REL<routine>-AVERBACOES.kreport.
inline constexpr std::string_view kRelatorioAverbacoes = "AVERBACOES";

// Changing the site's customised layout needs the routine's control 1: the
// file is shared by every user of the site, as the integration's
// configuration is. Printing needs nothing.
inline constexpr TControle kControleLayoutAverbacoes = TControle::AlterarConfiguracao;

// The standard layout (the engine's layout file text).
std::string LayoutAverbacoesPeriodo();

// The columns the report adds to the controller's rows (Averbacoes): the
// kind in words, and on every row the number of endorsements and the sum
// of their endorsed values (rows without the insurer's data add nothing),
// which the report's closing line prints.
inline constexpr std::string_view kColunaTipoEmPalavras = "TIPOENVIOPALAVRAS";
inline constexpr std::string_view kColunaQuantidade = "QTDEAVERBACOES";
inline constexpr std::string_view kColunaTotal = "TOTALAVERBADO";
db::MemTable LinhasDoRelatorio(const db::MemTable& averbacoes);

// The report of the period's endorsements over the controller's rows (its
// functions see the desk's toolkit: the logged user, the server's clock).
// Throws as TControladorDesk::Averbacoes does.
std::unique_ptr<framework::TRelatorioDeLayout> RelatorioAverbacoes(TControladorDesk& controlador,
                                                                   const TFiltroLog& filtro);

// The print dialogue of the report for `filtro` through `emissao`: the
// option dialog when `exibeTelaOpcoes`, else the standard layout at once, to
// `dispositivo` ("screen", "printer", "pdf", "text"; the file devices write
// `arquivo`).
void ImprimirAverbacoes(TControladorDesk& controlador, framework::TRelatorio& emissao,
                        const TFiltroLog& filtro, const std::string& dispositivo,
                        const std::string& arquivo, bool exibeTelaOpcoes);

}  // namespace vx::desk
