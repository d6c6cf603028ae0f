// TVXFerramentas: the user's permissions, per routine (VXROTINAI,
// VXCONTROI, VXCONTRO) and per kind of data (VXLIB).

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"
#include "vxframework/toolkit/VXFerramentasInterno.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <algorithm>
#include <charconv>
#include <set>
#include <stdexcept>

namespace vx::framework {
namespace {

// Holds what ScriptPermissao131 needs for each kind of data: which VXLIB code column to compare,
// and the code that is accepted in place of any value.
struct TTipoDado {
  bool CodigoNumerico;  // CODIGON holds the code; else CODIGOA
  std::string CodigoTodos;
};

// CentroCusto, and any value missing from the switch, fall through to text codes with "999999".
// Fornecedor, for example, compares CODIGON against 999999.
TTipoDado TipoDado(TTabelaPermissao tabela) {
  switch (tabela) {
    case TTabelaPermissao::Filial:
      return {false, "99"};
    case TTabelaPermissao::Departamento:
      return {true, "9999"};
    case TTabelaPermissao::Fornecedor:
      return {true, "999999"};
    case TTabelaPermissao::Banco:
      return {true, "9999"};
    case TTabelaPermissao::Moeda:
      return {false, "9999"};
    case TTabelaPermissao::GrupoContas:
      return {true, "9999"};
    case TTabelaPermissao::Supervisor:
      return {true, "9999"};
    case TTabelaPermissao::Cobranca:
      return {false, "9999"};
    case TTabelaPermissao::Diretorio:
      return {true, "99"};
    case TTabelaPermissao::CentroCusto:
      break;
  }
  return {false, "999999"};
}

// The code of a branch padded to two characters, as LPAD(code, 2, 0) gives it.
std::string ChaveFilial(const std::string& codigo) {
  return codigo.size() >= 2 ? codigo.substr(0, 2) : std::string(2 - codigo.size(), '0') + codigo;
}

}  // namespace

namespace ferramentas_sql {

// Selects the permission rows of one user and routine, each joined to its description by routine
// and control. A null ACESSO reads as 'N', through NVL on Oracle and COALESCE elsewhere. The
// CODCONTROLE filter is added only with comControle, so the caller must bind :CODCONTROLE in
// exactly that case. Rows come ordered by routine, then control.
Linhas ConsultarPermissao(const db::Dialect& dialect, bool comControle) {
  Linhas linhas = {"  SELECT VXCONTROI.CODROTINA                           ",
                   "       , VXCONTROI.CODCONTROLE                         ",
                   "       , VXROTINAI.DESCRICAO                           ",
                   dialect.IsOracle() ? "       , NVL(VXCONTROI.ACESSO,'N') ACESSO            "
                                      : "       , COALESCE(VXCONTROI.ACESSO,'N') ACESSO       ",
                   "       , VXCONTROI.CODUSUARIO ",
                   "    FROM VXCONTROI                                     ",
                   "       , VXROTINAI                                     ",
                   "   WHERE VXCONTROI.CODROTINA   = :CODROTINA            ",
                   "     AND VXCONTROI.CODUSUARIO  = :MATRICULA            ",
                   "     AND VXCONTROI.CODROTINA   = VXROTINAI.CODROTINA   ",
                   "     AND VXCONTROI.CODCONTROLE = VXROTINAI.CODCONTROLE "};
  if (comControle) {
    linhas.push_back("     AND VXROTINAI.CODCONTROLE = :CODCONTROLE          ");
  }
  linhas.insert(linhas.end(), {"   ORDER                                               ",
                               "      BY VXCONTROI.CODROTINA                           ",
                               "       , VXCONTROI.CODCONTROLE                         "});
  return linhas;
}

// Builds a filter on VXLIB for ExisteRegistro that matches the user's row for the kind with
// CODIGOA '9999', whatever the kind. Matricula 12 and kind 3 give the conditions CODFUNC = 12,
// CODTABELA = 3 and CODIGOA = '9999'.
std::string FiltroPermissaoTotal(int matricula, int codTabela) {
  return " AND CODFUNC   = " + std::to_string(matricula) +
         " AND CODTABELA = " + std::to_string(codTabela) +
         " AND CODIGOA   = '9999'                ";
}

// Builds an EXISTS condition, its lines joined by carriage returns, that keeps rows whose campo
// expression has a VXLIB code for the user and kind. Campo is inserted as SQL text, not bound, and
// is always compared with CODIGON whatever the kind.
std::string CondicaoPermissao131(int matricula, int codTabela, std::string_view campo) {
  return " AND EXISTS (SELECT 1                                          \r"
         "               FROM VXLIB                                      \r"
         "              WHERE VXLIB.CODFUNC   = " +
         std::to_string(matricula) +
         "\r                AND VXLIB.CODTABELA = " + std::to_string(codTabela) +
         "\r                AND VXLIB.CODIGON   = " + std::string(campo) + ")";
}

// Builds an EXISTS over VXLIB for the user and kind, using the code column and the any-value code
// from TipoDado. The code is compared with NVL or COALESCE of campo and the column itself, so a
// null campo matches any row of the kind. For Filial on Oracle the condition reads "AND (CODIGOA
// = NVL(campo, CODIGOA) OR CODIGOA = '99')". The lines are joined by carriage returns, with none
// at the end.
std::string ScriptPermissao131(const db::Dialect& dialect, TTabelaPermissao tabela,
                               std::string_view campo, int matricula) {
  const TTipoDado tipo = TipoDado(tabela);
  // The enumerator's integer value is the CODTABELA stored in VXLIB.
  const std::string codTabela = std::to_string(static_cast<int>(tabela));
  const std::string expressao(campo);
  const std::string nvl = dialect.IsOracle() ? "NVL(" : "COALESCE(";
  // Oracle turns the kind into text and back; the others compare numbers.
  const std::string linha4 =
      dialect.IsOracle()
          ? "          WHERE CODTABELA = TO_CHAR(" + codTabela + ")                           "
          : "          WHERE CODTABELA = " + codTabela + "                                    ";
  const std::string linha5 = tipo.CodigoNumerico
                                 ? "            AND (CODIGON = " + nvl + expressao +
                                       ", CODIGON) OR CODIGON = " + tipo.CodigoTodos + " )     "
                                 : "            AND (CODIGOA  = " + nvl + expressao +
                                       ", CODIGOA) OR CODIGOA = '" + tipo.CodigoTodos + "') ";
  const Linhas linhas = {"--Script para retornar apenas registros com permissão rotina 131  ",
                         " EXISTS( SELECT 1                                                 ",
                         "           FROM VXLIB                                             ",
                         linha4,
                         linha5,
                         "            AND CODFUNC   = " + std::to_string(matricula) +
                             "                                    ",
                         "            AND VXLIB.CODIGOA IS NOT NULL)                        "};
  std::string texto;
  for (const std::string& linha : linhas) {
    texto += (texto.empty() ? "" : "\r") + linha;
  }
  return texto;
}

// Selects the branches other than '99' and not deleted that the user (:CODFUNC, used twice) holds
// in VXLIB kind 1, or all such branches when the user holds '99' there. The ORDER BY pads the code
// to two characters in each dialect. SQLite has no LPAD, so '5' becomes substr('005', -2), which
// is '05'.
Linhas FiliaisPermitidas(const db::Dialect& dialect) {
  std::string ordem = "ORDER BY  LPAD(VXFILIAL.CODIGO, 2, 0)       ";
  if (dialect.IsPostgreSql()) {
    ordem = "ORDER BY  LPAD(VXFILIAL.CODIGO, 2, '0')     ";
  } else if (dialect.IsSqlite()) {
    ordem =
        "ORDER BY  CASE WHEN length(VXFILIAL.CODIGO) >= 2 THEN substr(VXFILIAL.CODIGO, 1, 2) "
        "ELSE substr('00' || VXFILIAL.CODIGO, -2) END ";
  }
  return {"SELECT VXFILIAL.CODIGO ",
          "  FROM VXFILIAL ",
          " WHERE VXFILIAL.CODIGO <> '99' ",
          "   AND VXFILIAL.DTEXCLUSAO IS NULL ",
          "   AND (   VXFILIAL.CODIGO IN ( ",
          "                        SELECT VXLIB.CODIGOA ",
          "                          FROM VXLIB ",
          "                        WHERE CODTABELA = 1 ",
          "                           AND CODFUNC = :CODFUNC) ",
          "        OR EXISTS ( ",
          "              SELECT VXLIB.CODIGOA ",
          "                FROM VXLIB ",
          "               WHERE CODTABELA = 1 ",
          "                 AND CODFUNC = :CODFUNC ",
          "                 AND VXLIB.CODIGOA = '99')) ",
          ordem};
}

// Upserts a routine control's description. Oracle gets one PL/SQL block that inserts when the
// UPDATE touched no row. Other dialects get the UPDATE and the INSERT as two statements, and
// CriarPermissao skips the second when the first changed a row. Every statement uses all three
// binds, because the caller sets each of them on every statement.
std::vector<Linhas> CriarPermissao(const db::Dialect& dialect) {
  if (dialect.IsOracle()) {
    return {{"BEGIN                                  ", "  UPDATE VXROTINAI                     ",
             "     SET DESCRICAO   = :DESCRICAO      ", "   WHERE CODCONTROLE = :CODCONTROLE    ",
             "     AND CODROTINA   = :CODROTINA;     ", "                                       ",
             "  IF SQL%ROWCOUNT = 0 THEN             ", "    INSERT INTO VXROTINAI( CODROTINA   ",
             "                         , CODCONTROLE ", "                         , DESCRICAO)  ",
             "         VALUES( :CODROTINA            ", "               , :CODCONTROLE          ",
             "               , :DESCRICAO);          ", "  END IF;                              ",
             "END;                                   "}};
  }
  return {{"  UPDATE VXROTINAI                     ", "     SET DESCRICAO   = :DESCRICAO      ",
           "   WHERE CODCONTROLE = :CODCONTROLE    ", "     AND CODROTINA   = :CODROTINA      "},
          {"    INSERT INTO VXROTINAI( CODROTINA   ", "                         , CODCONTROLE ",
           "                         , DESCRICAO)  ", "         VALUES( :CODROTINA            ",
           "               , :CODCONTROLE          ", "               , :DESCRICAO)           "}};
}

// Deletes the VXCONTROI rows of the routine before its VXROTINAI rows. Oracle runs both deletes in
// one block; the other dialects run them as two statements in this order.
std::vector<Linhas> RemoverPermissao(const db::Dialect& dialect) {
  if (dialect.IsOracle()) {
    return {{"BEGIN                                                  ",
             "   DELETE FROM VXCONTROI WHERE CODROTINA = :CODROTINA; ",
             "   DELETE FROM VXROTINAI WHERE CODROTINA = :CODROTINA; ",
             "END;                                                   "}};
  }
  return {{"   DELETE FROM VXCONTROI WHERE CODROTINA = :CODROTINA "},
          {"   DELETE FROM VXROTINAI WHERE CODROTINA = :CODROTINA "}};
}

}  // namespace ferramentas_sql

// Takes the routine code from an executable name: three digits at offset 5 of a 12-character name,
// or four at offset 5 of a 13-character one. "ABCDE131.exe" gives 131. Any other length, or digits
// that do not convert in full, gives 0.
int TVXFerramentas::CodigoRotinaDoNome(std::string_view nomeExecutavel) {
  std::string_view digitos;
  if (nomeExecutavel.size() == 12) {
    digitos = nomeExecutavel.substr(5, 3);
  } else if (nomeExecutavel.size() == 13) {
    digitos = nomeExecutavel.substr(5, 4);
  } else {
    return 0;
  }
  int codigo = 0;
  const auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), codigo);
  return erro == std::errc() && fim == digitos.data() + digitos.size() ? codigo : 0;
}

int TVXFerramentas::RotinaCorrente() const {
  const int codigo = CodigoRotinaDoNome(NomeExecutavel());
  // A name that yields 0 falls back to fCodRotina.
  return codigo != 0 ? codigo : fCodRotina;
}

void TVXFerramentas::ConsultarPermissao(db::Query& pQuery, int pCodControle, int pMatricula,
                                        int pCodRotina) {
  // Closing and clearing first lets the same query be reused for another routine or control.
  pQuery.Close();
  pQuery.SQL().Clear();
  // A pCodControle of 0 or less asks for every control of the routine. The bind below is set only
  // when the SQL holds that filter.
  detail::Preparar(
      pQuery, ferramentas_sql::ConsultarPermissao(GetSegundaSessao().dialect(), pCodControle > 0));
  if (pCodControle > 0) {
    pQuery.ParamByName("CODCONTROLE").SetAsInteger(pCodControle);
  }
  pQuery.ParamByName("MATRICULA").SetAsInteger(pMatricula);
  pQuery.ParamByName("CODROTINA").SetAsInteger(pCodRotina);
  detail::Abrir(pQuery);
}

// Replaces the permission cache with the rows of the given routines, one query per routine on the
// second session. An empty list means the current routine, and codes of 0 or less are skipped, so
// a current routine of 0 leaves the cache empty. Rows are keyed by routine and control, and a
// later row overwrites an earlier one with the same key.
void TVXFerramentas::CarregarPermissoes(const std::vector<int>& psCodigoRotina) {
  std::vector<int> rotinas = psCodigoRotina;
  if (rotinas.empty()) {
    rotinas.push_back(RotinaCorrente());
  }
  fPermissoes.clear();
  for (const int rotina : rotinas) {
    if (rotina <= 0) {
      continue;
    }
    db::Query query(GetSegundaSessao());
    ConsultarPermissao(query, 0, fCodMatricula, rotina);
    for (query.First(); !query.Eof(); query.Next()) {
      TPermissaoCache linha;
      linha.CodRotina = static_cast<int>(query.FieldByName("CODROTINA").AsInteger());
      linha.CodControle = static_cast<int>(query.FieldByName("CODCONTROLE").AsInteger());
      linha.Descricao = query.FieldByName("DESCRICAO").AsString();
      linha.Acesso = query.FieldByName("ACESSO").AsString();
      linha.CodUsuario = static_cast<int>(query.FieldByName("CODUSUARIO").AsInteger());
      fPermissoes.insert_or_assign({linha.CodRotina, linha.CodControle}, std::move(linha));
    }
  }
}

// Parses a ';'-separated list of codes, trimming blanks, skipping empty items and keeping only the
// first occurrence of each: " 131; 200;;131" gives {131, 200}. A non-integer item throws
// std::invalid_argument before the cache is cleared, so the previous cache stays.
void TVXFerramentas::CarregarPermissoes(std::string_view psCodigoRotina) {
  std::vector<int> rotinas;
  std::set<int> vistas;
  std::string_view resto = psCodigoRotina;
  while (!resto.empty()) {
    const std::size_t fim = resto.find(';');
    const std::string_view item = TrimBlanks(resto.substr(0, fim));
    resto = fim == std::string_view::npos ? std::string_view{} : resto.substr(fim + 1);
    if (item.empty()) {
      continue;
    }
    int codigo = 0;
    const auto [ultimo, erro] = std::from_chars(item.data(), item.data() + item.size(), codigo);
    if (erro != std::errc() || ultimo != item.data() + item.size()) {
      throw std::invalid_argument("'" + std::string(item) + "' is not a valid integer value");
    }
    if (vistas.insert(codigo).second) {
      rotinas.push_back(codigo);
    }
  }
  CarregarPermissoes(rotinas);
}

void TVXFerramentas::CarregarPermissoes(int piCodigoRotina) {
  // A code of 0 or less becomes an empty list, which loads the current routine.
  CarregarPermissoes(piCodigoRotina > 0 ? std::vector<int>{piCodigoRotina} : std::vector<int>{});
}

// Compares the cached access of one routine control with sValor. The routine is loaded only when
// the cache is entirely empty; when the cache already holds other routines nothing is loaded. A
// pair missing from the cache counts as 'N', so TemPermissao is false and SemPermissao true for
// it.
bool TVXFerramentas::PermissaoIgual(int iCodRotina, int iCodControle, std::string_view sValor) {
  if (fPermissoes.empty()) {
    CarregarPermissoes(iCodRotina);
  }
  const auto linha = fPermissoes.find({iCodRotina, iCodControle});
  if (linha == fPermissoes.end()) {
    return sValor == "N";
  }
  return linha->second.Acesso == sValor;
}

bool TVXFerramentas::TemPermissao(int iCodControle) {
  return TemPermissao(RotinaCorrente(), iCodControle);
}

bool TVXFerramentas::TemPermissao(int iCodRotina, int iCodControle) {
  return PermissaoIgual(iCodRotina, iCodControle, "S");
}

bool TVXFerramentas::SemPermissao(int iCodControle) {
  return SemPermissao(RotinaCorrente(), iCodControle);
}

bool TVXFerramentas::SemPermissao(int iCodRotina, int iCodControle) {
  return PermissaoIgual(iCodRotina, iCodControle, "N");
}

// Asks the database directly for the given user, bypassing fPermissoes. An empty result gives
// false; otherwise the first row's ACESSO must be "S". With iCodControle of 0 or less no control
// filter applies, and the first row in routine and control order decides.
bool TVXFerramentas::PermissaoNoBanco(int iCodUsuario, int iCodRotina, int iCodControle) {
  db::Query query(GetSegundaSessao());
  ConsultarPermissao(query, iCodControle, iCodUsuario, iCodRotina);
  return !query.IsEmpty() && query.FieldByName("ACESSO").AsString() == "S";
}

bool TVXFerramentas::TemPermissao(int iCodUsuario, int iCodRotina, int iCodControle) {
  return PermissaoNoBanco(iCodUsuario, iCodRotina, iCodControle);
}

bool TVXFerramentas::SemPermissao(int iCodUsuario, int iCodRotina, int iCodControle) {
  // This is the plain negation of PermissaoNoBanco, so a user with no row at all counts as lacking
  // the permission.
  return !PermissaoNoBanco(iCodUsuario, iCodRotina, iCodControle);
}

// Reads ACESSO from VXCONTRO for fCodMatricula and the routine. Only a string value equal to "S"
// grants access; a null or a value of another type gives false.
bool TVXFerramentas::TemPermissaoNaRotina(int iCodRotina) {
  const db::Value acesso = SQLConsulta("ACESSO", "VXCONTRO",
                                       "CODUSUARIO=" + std::to_string(fCodMatricula) +
                                           " AND CODROTINA = " + std::to_string(iCodRotina));
  const auto* texto = std::get_if<std::string>(&acesso);
  return texto && *texto == "S";
}

// Loads the current routine when the cache is empty. It then returns "code-description" from the
// first cached row, in routine then control order, whose control matches: control 5 described as
// "Incluir" gives "5-Incluir". No match gives an empty string.
std::string TVXFerramentas::DescricaoPermissao(int iCodControle) {
  if (fPermissoes.empty()) {
    CarregarPermissoes(0);
  }
  for (const auto& [chave, linha] : fPermissoes) {
    if (linha.CodControle == iCodControle) {
      return std::to_string(linha.CodControle) + "-" + linha.Descricao;
    }
  }
  return {};
}

// Runs the upsert inside a transaction on the second session and reaches Commit only after every
// statement ran. Success returns an empty string; any std::exception comes back as localized error
// text instead of propagating. The description is cut to 60 UTF-8 characters first.
std::string TVXFerramentas::CriarPermissao(std::string_view psDescricao, int pnCodControle,
                                           int pnCodRotina) {
  db::Session& sessao = GetSegundaSessao();
  try {
    detail::TransacaoSegundaSessao transacao(sessao);
    const std::string descricao = Utf8TruncateChars(psDescricao, 60);
    const auto comandos = ferramentas_sql::CriarPermissao(sessao.dialect());
    for (std::size_t i = 0; i < comandos.size(); ++i) {
      db::Query query(sessao);
      detail::Preparar(query, comandos[i]);
      query.ParamByName("DESCRICAO").SetAsString(descricao);
      query.ParamByName("CODCONTROLE").SetAsInteger(pnCodControle);
      query.ParamByName("CODROTINA").SetAsInteger(pnCodRotina);
      query.ExecSQL();
      // Only the two-statement form can stop here: an updated row means the control is already
      // there, so the INSERT is skipped. The single Oracle block makes this decision itself.
      if (i == 0 && comandos.size() > 1 && query.RowsAffected() > 0) {
        break;  // renamed: nothing to insert
      }
    }
    transacao.Commit();
    return {};
  } catch (const std::exception& e) {
    return VXLinguas().ObtenhaTextoNoIdioma("Erro na criação da permissão %s: %s ",
                                            {pnCodControle, std::string(e.what())});
  }
}

// Deletes the routine's controls and descriptions in one transaction on the second session. It
// returns an empty string on success, or localized error text for any std::exception.
std::string TVXFerramentas::RemoverPermissao(int pnCodRotina) {
  db::Session& sessao = GetSegundaSessao();
  try {
    detail::TransacaoSegundaSessao transacao(sessao);
    for (const auto& comando : ferramentas_sql::RemoverPermissao(sessao.dialect())) {
      db::Query query(sessao);
      detail::Preparar(query, comando);
      query.ParamByName("CODROTINA").SetAsInteger(pnCodRotina);
      query.ExecSQL();
    }
    transacao.Commit();
    return {};
  } catch (const std::exception& e) {
    return VXLinguas().ObtenhaTextoNoIdioma("Erro ao excluir as permissões da rotina %s: %s ",
                                            {pnCodRotina, std::string(e.what())});
  }
}

// Returns the CondicaoPermissao131 condition for psNomeCampo, or an empty string when no condition
// is added. An empty field name throws, and kinds outside 1 to 9 return empty. Whether the user
// holds the '9999' row for the kind is asked once and kept in fPermissoes131 as "S" or "N"; "S"
// adds no condition.
std::string TVXFerramentas::ObterPermissao131(int pnCodTabela, std::string_view psNomeCampo) {
  if (psNomeCampo.empty()) {
    throw std::runtime_error("Nome do campo da tabela não informado na função: ObterPermissao131!");
  }
  if (pnCodTabela < 1 || pnCodTabela > 9) {
    return {};
  }
  auto permitido = fPermissoes131.find(pnCodTabela);
  if (permitido == fPermissoes131.end()) {
    const bool tudo =
        ExisteRegistro("VXLIB", ferramentas_sql::FiltroPermissaoTotal(fCodMatricula, pnCodTabela));
    permitido = fPermissoes131.emplace(pnCodTabela, tudo ? "S" : "N").first;
  }
  if (permitido->second == "S") {
    return {};
  }
  return ferramentas_sql::CondicaoPermissao131(fCodMatricula, pnCodTabela, psNomeCampo);
}

// Uses the second session's dialect and fCodMatricula.
std::string TVXFerramentas::ScriptPermissao131(TTabelaPermissao tabela, std::string_view pCampo) {
  return ferramentas_sql::ScriptPermissao131(GetSegundaSessao().dialect(), tabela, pCampo,
                                             fCodMatricula);
}

// Defines one ObterScript_Permissao131_<kind> method for each listed kind; each one only delegates
// to ScriptPermissao131 with that enumerator.
#define VX_SCRIPT_PERMISSAO(tipo)                                                        \
  std::string TVXFerramentas::ObterScript_Permissao131_##tipo(std::string_view pCampo) { \
    return ScriptPermissao131(TTabelaPermissao::tipo, pCampo);                           \
  }
VX_SCRIPT_PERMISSAO(Banco)
VX_SCRIPT_PERMISSAO(CentroCusto)
VX_SCRIPT_PERMISSAO(Cobranca)
VX_SCRIPT_PERMISSAO(Departamento)
VX_SCRIPT_PERMISSAO(Diretorio)
VX_SCRIPT_PERMISSAO(Filial)
VX_SCRIPT_PERMISSAO(Fornecedor)
VX_SCRIPT_PERMISSAO(GrupoContas)
VX_SCRIPT_PERMISSAO(Moeda)
VX_SCRIPT_PERMISSAO(Supervisor)
#undef VX_SCRIPT_PERMISSAO

const std::vector<std::string>& TVXFerramentas::GetFiliaisPermitidas() {
  // Computes the list on the first call only and keeps it in fFiliaisPermitidas; later calls
  // return it without querying.
  if (fFiliaisPermitidas) {
    return *fFiliaisPermitidas;
  }
  db::Session& sessao = GetSegundaSessao();
  db::Query query(sessao);
  detail::Preparar(query, ferramentas_sql::FiliaisPermitidas(sessao.dialect()));
  query.ParamByName("CODFUNC").SetAsInteger(fCodMatricula);
  detail::Abrir(query);
  std::vector<std::string> filiais;
  std::set<std::string> vistas;
  for (query.First(); !query.Eof(); query.Next()) {
    const std::string codigo = query.FieldByName("CODIGO").AsString();
    // A code returned more than once keeps its first position.
    if (vistas.insert(codigo).second) {
      filiais.push_back(codigo);
    }
  }
  // The order of the codes padded to two characters, whatever the engine's
  // collation made of equal keys.
  std::stable_sort(filiais.begin(), filiais.end(), [](const std::string& a, const std::string& b) {
    return ChaveFilial(a) < ChaveFilial(b);
  });
  fFiliaisPermitidas = std::move(filiais);
  return *fFiliaisPermitidas;
}

}  // namespace vx::framework
