/*
 * Exposes lookup, parameter, permission, query, question and formatting functions to report
 * scripts through a QObject named "vxFuncoes". Every function runs its body inside Protegido,
 * which turns any exception into a message for ErroScript and returns a fallback value. Between
 * IniciarRenderizacao and EncerrarRenderizacao, messages are collected and deduplicated, then
 * shown once with a repeat count, and Perguntar reuses earlier answers. Outside that window each
 * message is shown at once. Database lookups use the second session: Consulta opens a fresh query
 * per call, while QueryPesquisa and ConsultaSQL reuse one query that is created on first use.
 */
#include "vxframework/reports/FuncoesRelatorio.h"

#include "vxframework/db/Field.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/platform/Text.h"
#include "vxframework/reports/FormatoRelatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"
#include "vxframework/toolkit/VXFerramentasInterno.h"
#include "vxframework/toolkit/VXFerramentasSql.h"
#include "vxframework/utils/Extenso.h"

#include <QDate>
#include <QTime>

#include <cmath>
#include <cstdint>
#include <exception>
#include <stdexcept>

namespace vx::framework {

namespace {

// QString and std::string conversions in UTF-8.
std::string Texto(const QString& texto) {
  return texto.toStdString();
}
QString QTexto(const std::string& texto) {
  return QString::fromStdString(texto);
}

// Copies each field of the framework DateTime into a QDate and a QTime.
QDateTime ComoQDateTime(const DateTime& d) {
  return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second));
}

// The text of a column of the current row ("" for null).
std::string TextoDoCampo(const db::Query& query, std::size_t coluna) {
  // Looks up the name of the column at that index, then reads the field by that name.
  const auto& colunas = query.Result().Columns();
  return query.FieldByName(colunas.at(coluna).name).AsString();
}

// A branch argument that is blank stands for every branch.
std::string Filial(const QString& filial) {
  const std::string texto = Texto(filial);
  // Whitespace-only text also counts as blank here, because the check uses the trimmed text.
  return TrimBlanks(texto).empty() ? std::string("99") : texto;
}

void Repetir(std::string& destino, std::string_view pedaco, std::size_t vezes) {
  for (std::size_t i = 0; i < vezes; ++i) {
    destino += pedaco;
  }
}

// Fits text to exactly `largura` characters, counted in UTF-8 characters rather than bytes. It
// truncates first, so the padding count can never be negative.
std::string Preenchido(const std::string& texto, std::size_t largura) {
  std::string celula = Utf8TruncateChars(texto, largura);
  celula.append(largura - Utf8Length(celula), ' ');
  return celula;
}

// One border line: the start, each column's run of `traco` followed by the
// joint, the last joint replaced by the end.
std::string Borda(const std::vector<std::size_t>& larguras, std::string_view inicio,
                  std::string_view traco, std::string_view juncao, std::string_view fim) {
  // For widths {2, 3} with the top-border pieces this yields "┌──┬───┐" followed by CR. With no
  // columns it is just the start and the end.
  std::string linha(inicio);
  for (std::size_t i = 0; i < larguras.size(); ++i) {
    Repetir(linha, traco, larguras[i]);
    linha += i + 1 == larguras.size() ? fim : juncao;
  }
  if (larguras.empty()) {
    linha += fim;
  }
  // Lines end in a lone CR; FormatarValor later prints such line ends as line feeds.
  return linha + "\r";
}

std::string Linha(const std::vector<std::size_t>& larguras,
                  const std::vector<std::string>& valores) {
  std::string linha = "│";
  for (std::size_t i = 0; i < larguras.size(); ++i) {
    // Rows shorter than the header get blank cells; values beyond the column count are never
    // printed.
    linha += Preenchido(i < valores.size() ? valores[i] : std::string(), larguras[i]);
    linha += "│";
  }
  return linha + "\r";
}

}  // namespace

// Name and script signature of each of the 23 functions offered to report scripts.
const std::array<TFuncaoRelatorio, 23>& FuncoesRelatorio() {
  static const std::array<TFuncaoRelatorio, 23> funcoes{{
      {"AplicativoNome", "function AplicativoNome: string;"},
      {"AplicativoVersao", "function AplicativoVersao: string;"},
      {"BuscaMaiorValor",
       "function BuscaMaiorValor(psTabela: String; psCampo: String; psFiltro: String): String;"},
      {"BuscaValor",
       "function BuscaValor(psTabela: String; psCampo: String; psFiltro: String): String;"},
      {"ClienteCampo",
       "function ClienteCampo(psCodigoCliente: String; psNomeCampo: String): String;"},
      {"DataHoraServidor", "function DataHoraServidor: TDateTime;"},
      {"FilialCampo", "function FilialCampo(psCodigoFilial: String; psNomeCampo: String): String;"},
      {"FilialRazaoSocial", "function FilialRazaoSocial(psCodigoFilial: String): String;"},
      {"FornecedorCampo",
       "function FornecedorCampo(psCodigoFornecedor: String; psNomeCampo: String): String;"},
      {"ParametroData",
       "function ParametroData(psParametro: String; psFilial: String): TDateTime;"},
      {"ParametroDouble",
       "function ParametroDouble(psParametro: String; psFilial: String): Double;"},
      {"ParametroString",
       "function ParametroString(psParametro: String; psFilial: String): String;"},
      {"ProdutoCampo",
       "function ProdutoCampo(psCodigoProduto: String; psNomeCampo: String): String;"},
      {"QueryPesquisa", "function QueryPesquisa(psScript: String): String;"},
      {"RotinaNome", "function RotinaNome(psCodigoRotina: String): String;"},
      {"SemPermissao", "function SemPermisao(psPermissao: Integer): Boolean;"},
      {"TemPermissao", "function TemPermisao(psPermissao: Integer): Boolean;"},
      {"UsuarioLogadoCampo", "function UsuarioLogadoCampo(psNomeCampo: String): String;"},
      {"UsuarioLogadoCodigo", "function UsuarioLogadoCodigo: String;"},
      {"UsuarioLogadoNome", "function UsuarioLogadoNome: String;"},
      {"ValorPorExtenso", "function ValorPorExtenso(Valor: Currency): String;"},
      {"ConsultaSQL", "function ConsultaSQL(SQL:String): String;"},
      {"Perguntar", "function Perguntar(Texto: String): String;"},
  }};
  return funcoes;
}

// Each pair maps another spelling to the name under which the function is listed in
// FuncoesRelatorio.
const std::array<std::pair<std::string_view, std::string_view>, 2>& FuncoesComOutraGrafia() {
  static const std::array<std::pair<std::string_view, std::string_view>, 2> grafias{{
      {"SemPermisao", "SemPermissao"},
      {"TemPermisao", "TemPermissao"},
  }};
  return grafias;
}

// Draws a box-drawn text table. Each column is as wide as its widest header or cell. The output is
// a top border, the header row, a double-line separator, one line per row and a bottom border.
std::string TabelaTexto(const std::vector<std::string>& colunas,
                        const std::vector<std::vector<std::string>>& linhas) {
  std::vector<std::size_t> larguras;
  for (const std::string& coluna : colunas) {
    larguras.push_back(Utf8Length(coluna));
  }
  for (const auto& linha : linhas) {
    // Cells beyond the number of header columns are ignored when measuring widths.
    for (std::size_t i = 0; i < larguras.size() && i < linha.size(); ++i) {
      larguras[i] = std::max(larguras[i], Utf8Length(linha[i]));
    }
  }
  std::string tabela = Borda(larguras, "┌", "─", "┬", "┐");
  tabela += Linha(larguras, colunas);
  tabela += Borda(larguras, "╞", "═", "╪", "╡");
  for (const auto& linha : linhas) {
    tabela += Linha(larguras, linha);
  }
  tabela += Borda(larguras, "└", "─", "┴", "┘");
  return tabela;
}

TFuncoesRelatorio::TFuncoesRelatorio(TVXFerramentas& ferramentas, QObject* parent)
    : QObject(parent), fFerramentas(ferramentas) {
  setObjectName(QStringLiteral("vxFuncoes"));
  // The message is the engine's or a function's own, already in the user's
  // language: shown as it stands, never looked up in the term list.
  fTratarErro = [this](const std::string& mensagem) {
    fFerramentas.VXLinguas().MostrarPronto(TMsgDlgType::mtError, mensagem);
  };
}

TFuncoesRelatorio::~TFuncoesRelatorio() = default;

void TFuncoesRelatorio::Tratar(const std::string& mensagem) {
  if (fTratarErro) {
    fTratarErro(mensagem);
  }
}

// Outside a rendering the message is handled at once. During one, identical messages are counted
// by a linear search, keeping the order in which each first appeared.
void TFuncoesRelatorio::ErroScript(const QString& mensagem) {
  std::string texto = Texto(mensagem);
  if (!fRenderizando) {
    Tratar(texto);
    return;
  }
  for (auto& [visto, vezes] : fErrosRenderizacao) {
    if (visto == texto) {
      ++vezes;
      return;
    }
  }
  fErrosRenderizacao.emplace_back(std::move(texto), 1);
}

// Clears the errors and answers of any earlier rendering, so each printing starts fresh.
void TFuncoesRelatorio::IniciarRenderizacao() {
  fRenderizando = true;
  fErrosRenderizacao.clear();
  fRespostas.clear();
}

void TFuncoesRelatorio::EncerrarRenderizacao() {
  fRenderizando = false;
  fRespostas.clear();
  // The list is moved out and the member cleared before any message is shown, so the member is
  // left empty and the report loop works on its own copy.
  std::vector<std::pair<std::string, int>> erros = std::move(fErrosRenderizacao);
  fErrosRenderizacao.clear();
  for (const auto& [mensagem, vezes] : erros) {
    if (vezes == 1) {
      Tratar(mensagem);
    } else {
      // A repeated message gets a second line with its count, taken from the translated "%s" text.
      Tratar(mensagem + "\r" +
             fFerramentas.VXLinguas().ObtenhaTextoNoIdioma("Ocorreu %s vezes nesta impressão.",
                                                           {static_cast<long long>(vezes)}));
    }
  }
}

template <typename R, typename F>
R TFuncoesRelatorio::Protegido(std::string_view funcao, R vazio, F&& corpo) {
  try {
    return corpo();
  } catch (const std::exception& erro) {
    ErroScript(QTexto(std::string(funcao) + ": " + erro.what()));
  } catch (...) {
    ErroScript(QTexto(std::string(funcao) + ": erro desconhecido"));
  }
  return vazio;
}

// Created on the second session on first use, then reused and reopened by each caller that needs
// it.
db::Query& TFuncoesRelatorio::QueryLocal() {
  if (!fQueryLocal) {
    fQueryLocal = std::make_unique<db::Query>(fFerramentas.GetSegundaSessao());
  }
  return *fQueryLocal;
}

// Selects `campo` from `tabela` with `filtro`, binding :CODIGO as text when `codigo` is given and
// as an integer when `numero` is given. Each caller here passes at most one of the two. The result
// is the first column of the first row, or empty text when no row comes back.
QString TFuncoesRelatorio::Consulta(std::string_view campo, const QString& tabela,
                                    std::string_view filtro, const std::string* codigo,
                                    const std::int64_t* numero) {
  db::Session& sessao = fFerramentas.GetSegundaSessao();
  db::Query query(sessao);
  detail::Preparar(query,
                   ferramentas_sql::Consulta(sessao.dialect(), campo, Texto(tabela), filtro));
  if (codigo) {
    query.ParamByName("CODIGO").SetAsString(*codigo);
  }
  if (numero) {
    query.ParamByName("CODIGO").SetAsInteger(*numero);
  }
  detail::Abrir(query, sessao);
  return query.IsEmpty() ? QString() : QTexto(TextoDoCampo(query, 0));
}

QString TFuncoesRelatorio::AplicativoNome() {
  return Protegido("AplicativoNome", QString(),
                   [] { return QTexto(InfoAplicacao().NomeExecutavel); });
}

QString TFuncoesRelatorio::AplicativoVersao() {
  return Protegido("AplicativoVersao", QString(),
                   [] { return QTexto(InfoAplicacao().VersaoExecutavel); });
}

QString TFuncoesRelatorio::BuscaMaiorValor(const QString& psTabela, const QString& psCampo,
                                           const QString& psFiltro) {
  return Protegido("BuscaMaiorValor", QString(), [&] {
    // The field expression is wrapped in MAX() and the table and filter are passed on as given.
    return Consulta("MAX(" + Texto(psCampo) + ")", psTabela, Texto(psFiltro), nullptr, nullptr);
  });
}

QString TFuncoesRelatorio::BuscaValor(const QString& psTabela, const QString& psCampo,
                                      const QString& psFiltro) {
  return Protegido("BuscaValor", QString(), [&] {
    return Consulta(Texto(psCampo), psTabela, Texto(psFiltro), nullptr, nullptr);
  });
}

QString TFuncoesRelatorio::ClienteCampo(const QString& psCodigoCliente,
                                        const QString& psNomeCampo) {
  return Protegido("ClienteCampo", QString(), [&] {
    const std::string codigo = Texto(psCodigoCliente);
    return Consulta(Texto(psNomeCampo), QStringLiteral("VXCLIENT"), "CODCLI = :CODIGO ", &codigo,
                    nullptr);
  });
}

QDateTime TFuncoesRelatorio::DataHoraServidor() {
  // A failure yields an invalid QDateTime.
  return Protegido("DataHoraServidor", QDateTime(),
                   [&] { return ComoQDateTime(fFerramentas.ObterDataHoraServidor()); });
}

QString TFuncoesRelatorio::FilialCampo(const QString& psCodigoFilial, const QString& psNomeCampo) {
  return Protegido("FilialCampo", QString(), [&] {
    const std::string codigo = Texto(psCodigoFilial);
    return Consulta(Texto(psNomeCampo), QStringLiteral("VXFILIAL"), "CODIGO = :CODIGO ", &codigo,
                    nullptr);
  });
}

QString TFuncoesRelatorio::FilialRazaoSocial(const QString& psCodigoFilial) {
  return Protegido("FilialRazaoSocial", QString(), [&] {
    const std::string codigo = Texto(psCodigoFilial);
    return Consulta("RAZAOSOCIAL", QStringLiteral("VXFILIAL"), "CODIGO = :CODIGO ", &codigo,
                    nullptr);
  });
}

QString TFuncoesRelatorio::FornecedorCampo(const QString& psCodigoFornecedor,
                                           const QString& psNomeCampo) {
  return Protegido("FornecedorCampo", QString(), [&] {
    const std::string codigo = Texto(psCodigoFornecedor);
    return Consulta(Texto(psNomeCampo), QStringLiteral("VXFORNEC"), "CODFORNEC = :CODIGO ", &codigo,
                    nullptr);
  });
}

QDateTime TFuncoesRelatorio::ParametroData(const QString& psParametro, const QString& psFilial) {
  return Protegido("ParametroData", QDateTime(), [&] {
    // A blank branch argument becomes "99" through Filial, for all three parameter functions.
    return ComoQDateTime(fFerramentas.ObterParametroData(Texto(psParametro), Filial(psFilial)));
  });
}

double TFuncoesRelatorio::ParametroDouble(const QString& psParametro, const QString& psFilial) {
  // Returns 0.0 when the lookup fails.
  return Protegido("ParametroDouble", 0.0, [&] {
    return fFerramentas.ObterParametroDouble(Texto(psParametro), Filial(psFilial));
  });
}

QString TFuncoesRelatorio::ParametroString(const QString& psParametro, const QString& psFilial) {
  return Protegido("ParametroString", QString(), [&] {
    return QTexto(fFerramentas.ObterParametroString(Texto(psParametro), Filial(psFilial)));
  });
}

QString TFuncoesRelatorio::ProdutoCampo(const QString& psCodigoProduto,
                                        const QString& psNomeCampo) {
  return Protegido("ProdutoCampo", QString(), [&] {
    const std::string codigo = Texto(psCodigoProduto);
    return Consulta(Texto(psNomeCampo), QStringLiteral("VXPRODUT"), "CODPROD = :CODIGO ", &codigo,
                    nullptr);
  });
}

QString TFuncoesRelatorio::QueryPesquisa(const QString& psScript) {
  return Protegido("QueryPesquisa", QString(), [&] {
    db::Query& query = QueryLocal();
    // Closed before reuse and again afterwards; only the first column of the first row is
    // returned. The result is empty when there are no rows or no columns.
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(Texto(psScript));
    query.Open();
    QString resultado;
    if (!query.IsEmpty() && !query.Result().Columns().empty()) {
      query.First();
      resultado = QTexto(TextoDoCampo(query, 0));
    }
    query.Close();
    return resultado;
  });
}

QString TFuncoesRelatorio::RotinaNome(const QString& psCodigoRotina) {
  return Protegido("RotinaNome", QString(), [&] {
    // A blank code means the current routine. A code that is not an integer throws, and the caller
    // gets empty text plus an error message; " 12 " is trimmed and read as 12.
    std::int64_t rotina = fFerramentas.CodRotina();
    const QString codigo = psCodigoRotina.trimmed();
    if (!codigo.isEmpty()) {
      bool numero = false;
      rotina = codigo.toLongLong(&numero);
      if (!numero) {
        throw std::invalid_argument("código de rotina inválido: " + Texto(psCodigoRotina));
      }
    }
    return Consulta("DESCRICAO", QStringLiteral("VXROTINA"), "CODROTINA = :CODIGO", nullptr,
                    &rotina);
  });
}

bool TFuncoesRelatorio::SemPermissao(int psPermissao) {
  // Both permission checks return false when the check itself fails, so a failure does not read as
  // either answer.
  return Protegido("SemPermissao", false, [&] { return fFerramentas.SemPermissao(psPermissao); });
}

bool TFuncoesRelatorio::TemPermissao(int psPermissao) {
  return Protegido("TemPermissao", false, [&] { return fFerramentas.TemPermissao(psPermissao); });
}

QString TFuncoesRelatorio::UsuarioLogadoCampo(const QString& psNomeCampo) {
  return Protegido("UsuarioLogadoCampo", QString(), [&] {
    // The logged-in user's registration number selects the row of VXEMPR.
    const std::int64_t matricula = fFerramentas.CodMatricula();
    return Consulta(Texto(psNomeCampo), QStringLiteral("VXEMPR"), "MATRICULA = :CODIGO", nullptr,
                    &matricula);
  });
}

QString TFuncoesRelatorio::UsuarioLogadoCodigo() {
  return Protegido("UsuarioLogadoCodigo", QString(),
                   [&] { return QString::number(fFerramentas.CodMatricula()); });
}

QString TFuncoesRelatorio::UsuarioLogadoNome() {
  return Protegido("UsuarioLogadoNome", QString(), [&] {
    const std::int64_t matricula = fFerramentas.CodMatricula();
    return Consulta("NOME", QStringLiteral("VXEMPR"), "MATRICULA = :CODIGO", nullptr, &matricula);
  });
}

QString TFuncoesRelatorio::ValorPorExtenso(double Valor) {
  return Protegido("ValorPorExtenso", QString(), [&] {
    // A currency value: a whole number of ten-thousandths, within the range
    // of its 64 bits; anything else (not a number, infinite, too large) has
    // no words.
    const double decimosDeMilesimo = Valor * 10000.0;
    constexpr double kLimite = 9223372036854775808.0;  // 2 to the 63rd
    if (!std::isfinite(decimosDeMilesimo) || std::fabs(decimosDeMilesimo) >= kLimite) {
      throw std::invalid_argument("valor sem extenso: " + Texto(QString::number(Valor, 'g', 17)));
    }
    const auto fixo = static_cast<std::int64_t>(std::llround(decimosDeMilesimo));
    return QTexto(Extenso(static_cast<double>(fixo) / 10000.0, "PT-BR", true, true));
  });
}

QString TFuncoesRelatorio::ConsultaSQL(const QString& SQL) {
  return Protegido("ConsultaSQL", QString(), [&] {
    db::Query& query = QueryLocal();
    query.Close();
    query.SQL().Clear();
    query.SQL().Add(Texto(SQL));
    query.Open();
    const auto& colunas = query.Result().Columns();
    // Exactly one row with exactly one column comes back as the bare value. Any other shape,
    // including no rows, comes back as a table, which for no rows is the header alone.
    if (query.RecordCount() == 1 && colunas.size() == 1) {
      query.First();
      return QTexto(TextoDoCampo(query, 0));
    }
    std::vector<std::string> nomes;
    for (const auto& coluna : colunas) {
      nomes.push_back(coluna.name);
    }
    std::vector<std::vector<std::string>> linhas;
    for (query.First(); !query.Eof(); query.Next()) {
      std::vector<std::string> linha;
      for (std::size_t i = 0; i < colunas.size(); ++i) {
        linha.push_back(TextoDoCampo(query, i));
      }
      linhas.push_back(std::move(linha));
    }
    return QTexto(TabelaTexto(nomes, linhas));
  });
}

QString TFuncoesRelatorio::Perguntar(const QString& Texto) {
  // During a rendering each distinct question is asked only once; later calls with the same text
  // reuse the stored "S" or "N".
  if (fRenderizando) {
    if (const auto dada = fRespostas.find(Texto); dada != fRespostas.end()) {
      return dada->second;
    }
  }
  // A failed question counts as "N", and during a rendering that "N" is stored like a real answer.
  const QString resposta = Protegido("Perguntar", QStringLiteral("N"), [&] {
    return fFerramentas.VXLinguas().Questionar(Texto.toStdString(), 2) ? QStringLiteral("S")
                                                                       : QStringLiteral("N");
  });
  if (fRenderizando) {
    fRespostas[Texto] = resposta;
  }
  return resposta;
}

QString TFuncoesRelatorio::Formatar(const QVariant& valor, const QString& mascara) {
  // An invalid mask raises EMascaraInvalida inside FormatarValor; here that becomes empty text
  // plus a reported error.
  return Protegido("Formatar", QString(), [&] { return FormatarValor(valor, mascara); });
}

}  // namespace vx::framework
