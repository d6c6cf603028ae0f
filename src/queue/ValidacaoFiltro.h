#pragma once

#include "queue/AtemAverbacaoFiltroModel.h"
#include "schema/ValidacaoConfiguracao.h"

#include <string>
#include <string_view>
#include <vector>

namespace vx {

// The rules for what may be stored as the saved filter, shared by every front
// end that maintains it (the operator command, the desk routine). Failures
// throw EEntradaInvalida with one line naming the field, in English and as a
// Portuguese model with its parameters. Flag and Numero name the field as
// the caller gives it, in both.
class TValidacaoFiltro {
 public:
  // FILIALID, VEICULOID, CFOPID and their descriptions are VARCHAR2(100).
  static constexpr std::size_t kLarguraCodigos = 100;

  enum class Codigo { Filial, Veiculo, Cfop };

  // A choice of codes as the ERP stores it: one code is the id (and its own
  // description); several are "MULTIPLOS" with the codes joined by "," as
  // the description; none is two empty texts (every code).
  struct Escolha {
    std::string id;
    std::string descricao;
  };

  // Reads "1,2,5" (blanks around codes ignored; empty: every code). Branch
  // codes are letters and digits of at most 2 characters, vehicle and CFOP
  // codes digits (CFOP: 4 of them); a code given twice counts once.
  static Escolha Codigos(Codigo tipo, std::string_view lista);
  // The codes a stored choice names (empty: every code; "99" for branches
  // too).
  static std::vector<std::string> Escolhidos(Codigo tipo, const std::string& id,
                                             const std::string& descricao);

  // "S" or "N" from S, N, Y, yes, no, sim, nao (any letter case).
  static std::string Flag(std::string_view campo, std::string_view texto);
  // A whole number from 0 to 9999999999.
  static double Numero(std::string_view campo, std::string_view texto);

  // The whole model: flags exactly "S", "N" or empty (no), choices as Codigos makes them,
  // numbers whole within 0..9999999999, each range in order.
  static void Filtro(const TAtemAverbacaoFiltroModel& filtro);

 private:
  static void CodigoValido(Codigo tipo, std::string_view codigo);
  static void EscolhaValida(Codigo tipo, const std::string& id, const std::string& descricao);
};

}  // namespace vx
