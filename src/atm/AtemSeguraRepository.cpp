/*
 * Writes an endorsement's insurer data into VXNFSAID, either from a model the caller supplies or
 * by back-filling it from the accepted answers logged in VXINTEGRACAOATEMLOG. Both paths use the
 * column widths that Larguras reads once per object and caches. Atualizar and the non-Oracle
 * back-fill cut texts to those widths in C++ through Cortar. The Oracle PL/SQL block cuts them in
 * SQL, using the character and byte limits that BindCorte binds. The non-Oracle back-fill parses
 * each answer with RecortarTag and LerNumero, gathers every row before writing, and then runs
 * Atualizar's UPDATE once per row.
 */
#include "atm/AtemSeguraRepository.h"

#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"

#include <charconv>
#include <stdexcept>
#include <system_error>

namespace vx {
namespace {

// ASCII digits only, whatever the locale.
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A plain decimal number: optional sign, digits with an optional "." part,
// optional exponent; blanks around it are allowed.
double LerNumero(std::string_view texto) {
  const std::string_view numero = TrimControls(texto);
  // The scan only checks the shape and from_chars below does the conversion. Example: ' 12.50 ' is
  // trimmed to '12.50', which scans to i == 5 == size with 4 digits and converts to 12.5.
  std::size_t i = 0;
  if (i < numero.size() && (numero[i] == '+' || numero[i] == '-')) {
    ++i;
  }
  std::size_t digitos = 0;
  while (i < numero.size() && IsDigit(numero[i])) {
    ++i;
    ++digitos;
  }
  if (i < numero.size() && numero[i] == '.') {
    ++i;
    while (i < numero.size() && IsDigit(numero[i])) {
      ++i;
      ++digitos;
    }
  }
  // An exponent counts only after at least one digit and only with digits of its own. In '1e' or
  // '1e+', i stays on the 'e', so i != size and the text is refused.
  if (digitos > 0 && i < numero.size() && (numero[i] == 'e' || numero[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < numero.size() && (numero[j] == '+' || numero[j] == '-')) {
      ++j;
    }
    if (j < numero.size() && IsDigit(numero[j])) {
      while (j < numero.size() && IsDigit(numero[j])) {
        ++j;
      }
      i = j;
    }
  }
  double valor = 0;
  // digitos > 0 guarantees numero is non-empty, so reading numero[0] is in range. A leading '+' is
  // skipped because std::from_chars does not accept it, while '-' it does. Example: '+3e2'
  // converts from '3e2' to 300.
  if (digitos > 0 && i == numero.size()) {
    const char* primeiro = numero.data() + (numero[0] == '+' ? 1 : 0);
    const auto [fim, erro] = std::from_chars(primeiro, numero.data() + numero.size(), valor);
    // A value beyond double's range makes from_chars report an error, which also falls through to
    // the throw.
    if (erro == std::errc{} && fim == numero.data() + numero.size()) {
      return valor;
    }
  }
  // Reached for empty, sign-only or trailing-character texts such as '12abc'.
  // ExecutarScriptDadosSeguro adds its own prefix to this message.
  throw std::runtime_error("invalid number in ValorAverbado: '" + std::string(texto) + "'");
}

// One logged answer's values for the UPDATE. Each empty optional is bound as NULL, and
// numTransVenda is the row's own transaction number.
struct DadosSeguro {
  double numTransVenda = 0;
  std::optional<std::string> numeroAverbacao;
  std::optional<std::string> cnpjSeguradora;
  std::optional<std::string> nomeSeguradora;
  std::optional<std::string> numApolice;
  std::optional<double> valorAverbacao;
};

// An absent value clears the parameter instead of binding an empty text.
void BindTexto(db::Query& query, const char* nome, const std::optional<std::string>& valor) {
  if (valor) {
    query.ParamByName(nome).SetAsString(*valor);
  } else {
    query.ParamByName(nome).Clear();
  }
}

// Keys into the ColumnWidths map read by Larguras. Cortar and BindCorte look columns up by these
// same spellings.
constexpr const char* kTabela = "VXNFSAID";
constexpr const char* kNumeroAverbacao = "NUMEROAVERBACAO";
constexpr const char* kNumeroApolice = "NUMEROAPOLICE";
constexpr const char* kCnpjSeguradora = "CNPJSEGURADORA";
constexpr const char* kNomeSeguradora = "NOMESEGURADORA";

// The most a PL/SQL text holds: a cut to it changes nothing.
constexpr double kSemCorte = 32767;

// The text as its column takes it.
std::string Cortar(const db::ColumnWidths& larguras, const char* coluna, std::string_view texto) {
  // A column missing from the map comes back whole; otherwise the column's own Cut produces the
  // result.
  const auto largura = larguras.find(coluna);
  return largura == larguras.end() ? std::string(texto) : largura->second.Cut(texto);
}

std::optional<std::string> CortarSeHouver(const db::ColumnWidths& larguras, const char* coluna,
                                          const std::optional<std::string>& texto) {
  // A missing tag stays missing, so it is bound as a cleared parameter rather than an empty text.
  if (!texto) {
    return std::nullopt;
  }
  return Cortar(larguras, coluna, *texto);
}

// The block cuts each text first to a number of characters, then to a
// number of bytes (SUBSTRB never returns part of a character): a column
// counted in characters is cut by the first alone, one counted in bytes by
// the second (n bytes never hold more than n characters).
void BindCorte(db::Query& query, const db::ColumnWidths& larguras, const char* coluna,
               const std::string& sufixo) {
  // Example: a 20-wide column counted in characters binds 20 and 32767, so only SUBSTR cuts.
  // Counted in bytes, it binds 20 and 20. A column not in the map binds 32767 twice.
  double caracteres = kSemCorte;
  double bytes = kSemCorte;
  if (const auto largura = larguras.find(coluna); largura != larguras.end()) {
    caracteres = static_cast<double>(largura->second.size);
    if (largura->second.unit == db::ColumnWidth::Unit::Bytes) {
      bytes = caracteres;
    }
  }
  // These names must match the block's binds; for example, suffix "CNPJ" gives :CARACTERESCNPJ and
  // :BYTESCNPJ.
  query.ParamByName("CARACTERES" + sufixo).SetAsFloat(caracteres);
  query.ParamByName("BYTES" + sufixo).SetAsFloat(bytes);
}

}  // namespace

// Keeps a reference only; the widths are not read until the first write.
TAtemSeguraRepository::TAtemSeguraRepository(db::Session& dblogin) : fdblogin(dblogin) {}

// Shared by Atualizar and PreencherPeloLog. Each call builds a fresh vector, so callers can move
// its lines into the query.
std::vector<std::string> TAtemSeguraRepository::SqlAtualizar() {
  return {
      "UPDATE VXNFSAID ",
      "   SET NUMEROAVERBACAO = :NUMEROAVERBACAO",
      "      ,NUMEROAPOLICE = :NUMEROAPOLICE",
      "      ,CNPJSEGURADORA = :CNPJSEGURADORA",
      "      ,VLRAVERBACAO = :VLRAVERBACAO",
      "      ,NOMESEGURADORA = :NOMESEGURADORA",
      " WHERE NUMTRANSVENDA = :NUMTRANSVENDA",
  };
}

// The join and NUMEROAVERBACAO IS NULL keep only an invoice not yet filled; CODERROATEM IS NULL
// keeps only answers without an error code.
std::vector<std::string> TAtemSeguraRepository::SqlRespostasAceitas() {
  return {
      "SELECT X.NUMTRANSVENDA",
      "      ,X.XMLRETORNO",
      "  FROM VXINTEGRACAOATEMLOG X, VXNFSAID S",
      " WHERE X.CODERROATEM IS NULL",
      "   AND X.NUMTRANSVENDA = S.NUMTRANSVENDA",
      "   AND S.NUMEROAVERBACAO IS NULL",
      "   AND S.NUMTRANSVENDA = :NUMTRANSVENDA",
  };
}

const db::ColumnWidths& TAtemSeguraRepository::Larguras() {
  // Read once per object and cached. If ReadColumnWidths throws, nothing is stored and the next
  // call reads again.
  if (!flarguras) {
    flarguras = db::ReadColumnWidths(fdblogin, kTabela);
  }
  return *flarguras;
}

std::unique_ptr<TAtemSeguroModel> TAtemSeguraRepository::Atualizar(double numTransVenda,
                                                                   const TAtemSeguroModel& seguro) {
  // The copy keeps ValorAverbado as given and replaces only the four texts with their cut forms,
  // so the returned model holds exactly what was bound.
  auto gravado = std::make_unique<TAtemSeguroModel>(seguro);
  try {
    const db::ColumnWidths& larguras = Larguras();
    gravado->SetNumeroAverbacao(Cortar(larguras, kNumeroAverbacao, seguro.NumeroAverbacao()));
    gravado->SetNumApolice(Cortar(larguras, kNumeroApolice, seguro.NumApolice()));
    gravado->SetCNPJSeguradora(Cortar(larguras, kCnpjSeguradora, seguro.CNPJSeguradora()));
    gravado->SetNomeSeguradora(Cortar(larguras, kNomeSeguradora, seguro.NomeSeguradora()));

    // Parameters are bound by name, so their order need not follow the statement's.
    db::Query query(fdblogin);
    for (auto& line : SqlAtualizar()) {
      query.SQL().Add(std::move(line));
    }
    query.ParamByName("NUMEROAVERBACAO").SetAsString(gravado->NumeroAverbacao());
    query.ParamByName("NUMEROAPOLICE").SetAsString(gravado->NumApolice());
    query.ParamByName("CNPJSEGURADORA").SetAsString(gravado->CNPJSeguradora());
    query.ParamByName("VLRAVERBACAO").SetAsFloat(gravado->ValorAverbado());
    query.ParamByName("NOMESEGURADORA").SetAsString(gravado->NomeSeguradora());
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    query.ExecSQL();
  } catch (const std::exception& e) {
    // On any failure, the copy is discarded and only the wrapped message leaves.
    throw std::runtime_error(std::string("Método TAtemSeguraRepository.Atualizar >>> ") + e.what());
  }
  return gravado;
}

std::vector<std::string> TAtemSeguraRepository::ScriptDadosSeguro() {
  // Adjacent literals without a comma join into one line of the block. Each INSTR offset is its
  // opening tag's length (17 for '<NumeroAverbacao>'), so SUBSTR starts right after the tag and
  // runs up to the closing one. The amount goes through TO_NUMBER.
  return {
      "BEGIN",
      "FOR DADOS IN (",
      "SELECT X.NUMTRANSVENDA,XMLRETORNO, "
      "X.NUMEROAVERBACAO,X.CNPJSeguradora,X.NomeSeguradora,X.NumApolice,X.VALORAVERBACAO, "
      "S.DTSAIDA, S.especie",
      "FROM ",
      "(",
      "select  TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<NumeroAverbacao>') + 17) ,",
      "    (INSTR(X.XMLRETORNO,'</NumeroAverbacao>')) - (INSTR(X.XMLRETORNO,'<NumeroAverbacao>') + "
      "17))",
      "      ) NUMEROAVERBACAO, ",
      "       TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<CNPJSeguradora>') + 16) ,",
      "    (INSTR(X.XMLRETORNO,'</CNPJSeguradora>')) - (INSTR(X.XMLRETORNO,'<CNPJSeguradora>') + "
      "16))",
      "      ) CNPJSeguradora,",
      "          TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<NomeSeguradora>') + 16) ,",
      "    (INSTR(X.XMLRETORNO,'</NomeSeguradora>')) - (INSTR(X.XMLRETORNO,'<NomeSeguradora>') + "
      "16))",
      "      ) NomeSeguradora,",
      "          TO_CHAR(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<NumApolice>') + 12) ,",
      "    (INSTR(X.XMLRETORNO,'</NumApolice>')) - (INSTR(X.XMLRETORNO,'<NumApolice>') + 12))",
      "      ) NumApolice,",
      "           TO_NUMBER(SUBSTR(X.xmlretorno, (INSTR(X.XMLRETORNO,'<ValorAverbado>') + 15) ,",
      "    (INSTR(X.XMLRETORNO,'</ValorAverbado>')) - (INSTR(X.XMLRETORNO,'<ValorAverbado>') + "
      "15))",
      "      ) VALORAVERBACAO,",
      "      X.XMLRETORNO, X.numtransvenda from vxintegracaoatemlog  X where X.CODERROATEM is "
      "null) X",
      ", VXNFSAID S",
      "WHERE X.NUMTRANSVENDA= S.numtransvenda",
      "AND S.NUMEROAVERBACAO IS NULL",
      "AND S.NUMTRANSVENDA = :NUMTRANSVENDA) LOOP",
      "        UPDATE VXNFSAID   ",
      "           SET NUMEROAVERBACAO = SUBSTRB(SUBSTR(DADOS.NUMEROAVERBACAO, 1, "
      ":CARACTERESAVERBACAO), 1, :BYTESAVERBACAO)",
      "              ,NUMEROAPOLICE = SUBSTRB(SUBSTR(DADOS.NUMAPOLICE, 1, :CARACTERESAPOLICE), "
      "1, :BYTESAPOLICE)",
      "              ,CNPJSEGURADORA = SUBSTRB(SUBSTR(DADOS.CNPJSEGURADORA, 1, "
      ":CARACTERESCNPJ), 1, :BYTESCNPJ)",
      "              ,VLRAVERBACAO = DADOS.VALORAVERBACAO",
      "              ,NOMESEGURADORA = SUBSTRB(SUBSTR(DADOS.NOMESEGURADORA, 1, "
      ":CARACTERESNOME), 1, :BYTESNOME)",
      "         WHERE NUMTRANSVENDA = DADOS.NUMTRANSVENDA;",
      "END LOOP;",
      "END;",
  };
}

std::optional<std::string> TAtemSeguraRepository::RecortarTag(std::string_view xml,
                                                              std::string_view tag) {
  // Both tags are searched from the start of the text independently. Example: '<A>12</A>' with tag
  // 'A' gives posAbertura 0, inicio 3 and posFechamento 5, so the result is '12'. For '<A></A>',
  // inicio 3 equals posFechamento, so there is none.
  const std::string abertura = "<" + std::string(tag) + ">";
  const std::string fechamento = "</" + std::string(tag) + ">";
  const std::size_t posAbertura = xml.find(abertura);
  const std::size_t posFechamento = xml.find(fechamento);
  if (posAbertura == std::string_view::npos || posFechamento == std::string_view::npos) {
    return std::nullopt;
  }
  const std::size_t inicio = posAbertura + abertura.size();
  if (posFechamento <= inicio) {
    return std::nullopt;  // closing tag first, or nothing between the two
  }
  return std::string(xml.substr(inicio, posFechamento - inicio));
}

void TAtemSeguraRepository::MontarScriptDadosSeguro(db::Query& query, double numTransVenda,
                                                    const db::ColumnWidths& larguras) {
  for (auto& line : ScriptDadosSeguro()) {
    query.SQL().Add(std::move(line));
  }
  // Binds every variable of the block: the invoice, plus a CARACTERES/BYTES pair per text column.
  query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
  BindCorte(query, larguras, kNumeroAverbacao, "AVERBACAO");
  BindCorte(query, larguras, kNumeroApolice, "APOLICE");
  BindCorte(query, larguras, kCnpjSeguradora, "CNPJ");
  BindCorte(query, larguras, kNomeSeguradora, "NOME");
}

void TAtemSeguraRepository::ExecutarScriptDadosSeguro(double numTransVenda) {
  try {
    // Only Oracle runs the PL/SQL block; other dialects reach the same result through bound
    // statements in PreencherPeloLog.
    if (fdblogin.dialect().IsOracle()) {
      db::Query query(fdblogin);
      MontarScriptDadosSeguro(query, numTransVenda, Larguras());
      query.ExecSQL();
    } else {
      PreencherPeloLog(numTransVenda);
    }
  } catch (const std::exception& e) {
    // Errors from either branch, LerNumero's included, leave with this method's prefix.
    throw std::runtime_error(
        std::string("Método TAtemSeguraRepository.ExecutarScriptDadosSeguro >>> ") + e.what());
  }
}

// The back-fill's rule with bound values only: the accepted answers of the
// invoice are read, all their values cut out (texts to their columns' widths)
// and checked first, then applied in the order the database returned them.
void TAtemSeguraRepository::PreencherPeloLog(double numTransVenda) {
  const db::ColumnWidths& larguras = Larguras();
  std::vector<DadosSeguro> linhas;
  {
    // The read query lives only in this block, so it is gone before any UPDATE runs. Every row is
    // parsed first, so an amount that is not a number throws before anything is written.
    db::Query query(fdblogin);
    for (auto& line : SqlRespostasAceitas()) {
      query.SQL().Add(std::move(line));
    }
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(numTransVenda);
    query.Open();
    for (query.First(); !query.Eof(); query.Next()) {
      const std::string xml = query.FieldByName("XMLRETORNO").AsString();
      DadosSeguro dados;
      dados.numTransVenda = query.FieldByName("NUMTRANSVENDA").AsFloat();
      dados.numeroAverbacao =
          CortarSeHouver(larguras, kNumeroAverbacao, RecortarTag(xml, "NumeroAverbacao"));
      dados.cnpjSeguradora =
          CortarSeHouver(larguras, kCnpjSeguradora, RecortarTag(xml, "CNPJSeguradora"));
      dados.nomeSeguradora =
          CortarSeHouver(larguras, kNomeSeguradora, RecortarTag(xml, "NomeSeguradora"));
      dados.numApolice = CortarSeHouver(larguras, kNumeroApolice, RecortarTag(xml, "NumApolice"));
      // An absent amount stays empty and is written NULL; a present one that is not a number
      // throws.
      if (const auto valor = RecortarTag(xml, "ValorAverbado")) {
        dados.valorAverbacao = LerNumero(*valor);
      }
      linhas.push_back(std::move(dados));
    }
  }
  // One UPDATE per row, in read order. With several answers for one invoice, the last row's values
  // remain.
  for (const DadosSeguro& dados : linhas) {
    db::Query query(fdblogin);
    for (auto& line : SqlAtualizar()) {
      query.SQL().Add(std::move(line));
    }
    BindTexto(query, "NUMEROAVERBACAO", dados.numeroAverbacao);
    BindTexto(query, "NUMEROAPOLICE", dados.numApolice);
    BindTexto(query, "CNPJSEGURADORA", dados.cnpjSeguradora);
    // As with the texts, no amount clears the parameter rather than binding zero.
    if (dados.valorAverbacao) {
      query.ParamByName("VLRAVERBACAO").SetAsFloat(*dados.valorAverbacao);
    } else {
      query.ParamByName("VLRAVERBACAO").Clear();
    }
    BindTexto(query, "NOMESEGURADORA", dados.nomeSeguradora);
    query.ParamByName("NUMTRANSVENDA").SetAsFloat(dados.numTransVenda);
    query.ExecSQL();
  }
}

}  // namespace vx
