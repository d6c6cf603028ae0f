#pragma once

#include "operator/Saida.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "schema/AtemConfiguracaoModel.h"
#include "vxframework/platform/DateTime.h"

#include <string>
#include <string_view>

namespace vx::db {
class Field;
}

namespace vx::operador {

// What shows in place of a password: "(set)" or "(empty)", never the text.
std::string SenhaMascarada(const std::string& senha);
// "YYYY-MM-DD HH:MM:SS", or "" for the zero date.
std::string DataHora(const DateTime& momento);
// A date field as JSON: the text above, or null.
Json DataHoraJson(const DateTime& momento);
// "3 min 20 s", "2 h 5 min", "4 d 1 h"
std::string Duracao(long long segundos);
// A field read as text (NULL: "").
std::string Texto(const db::Field& campo);

// The configuration row as JSON (password masked).
Json ConfiguracaoJson(const TAtemConfiguracaoModel& config);
// The saved filter, every stored field, as JSON.
Json FiltroJson(const TAtemAverbacaoFiltroModel& filtro);
// The saved filter in one line, for people.
std::string ResumoDoFiltro(const TAtemAverbacaoFiltroModel& filtro);

// A transaction number typed by the operator: a whole number from 1 to
// 9999999999. Throws EEntradaInvalida.
double NumeroDeTransacao(std::string_view texto);

}  // namespace vx::operador
