#pragma once

// The functions a report layout's script may call to ask the ERP for values
// (the database, the branch parameters, the logged user's permissions, the
// running application), registered with the report engine's scripting.

#include <QDateTime>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vx::db {
class Query;
}

namespace vx::framework {

class TVXFerramentas;

// The group the designer shows the functions under.
inline constexpr std::string_view kCategoriaFuncoesRelatorio = "Vexmar Sistemas";

struct TFuncaoRelatorio {
  std::string_view Nome;        // the name scripts call it by
  std::string_view Declaracao;  // its declaration, as the designer shows it
};

// The 23 functions in their order of registration.
const std::array<TFuncaoRelatorio, 23>& FuncoesRelatorio();

// The functions whose declaration spells the name otherwise ("SemPermisao",
// "TemPermisao"): that spelling, then the registered name. Scripts may call
// them by either.
const std::array<std::pair<std::string_view, std::string_view>, 2>& FuncoesComOutraGrafia();

// The text table of a result: columns as wide as their name or their longest
// value, box-drawn borders, every line ending in a carriage return alone.
std::string TabelaTexto(const std::vector<std::string>& colunas,
                        const std::vector<std::vector<std::string>>& linhas);

// The object the engine's script reaches the functions through. Made with a
// Qt parent (the engine would delete a parentless object it was given).
// A failure inside a function never reaches the engine: it is handed to the
// error handler (by default the translation component's error dialog) and
// the function gives an empty result.
class TFuncoesRelatorio : public QObject {
  Q_OBJECT

 public:
  using TTratarErro = std::function<void(const std::string& mensagem)>;

  TFuncoesRelatorio(TVXFerramentas& ferramentas, QObject* parent);
  ~TFuncoesRelatorio() override;

  void SetTratarErro(TTratarErro tratar) { fTratarErro = std::move(tratar); }
  // Hands a failure of the layout's script to the error handler; during a
  // render it is kept for the render's end instead.
  Q_INVOKABLE void ErroScript(const QString& mensagem);

  // A render: from IniciarRenderizacao to EncerrarRenderizacao the failures
  // are gathered, and each distinct one is handed to the error handler once
  // at the end, with the number of times it happened when more than once
  // (an expression fails on every row, and the engine evaluates it twice
  // per row). EncerrarRenderizacao is safe to call when no render runs.
  void IniciarRenderizacao();
  void EncerrarRenderizacao();

  Q_INVOKABLE QString AplicativoNome();
  Q_INVOKABLE QString AplicativoVersao();
  Q_INVOKABLE QString BuscaMaiorValor(const QString& psTabela, const QString& psCampo,
                                      const QString& psFiltro);
  Q_INVOKABLE QString BuscaValor(const QString& psTabela, const QString& psCampo,
                                 const QString& psFiltro);
  Q_INVOKABLE QString ClienteCampo(const QString& psCodigoCliente, const QString& psNomeCampo);
  Q_INVOKABLE QDateTime DataHoraServidor();
  Q_INVOKABLE QString FilialCampo(const QString& psCodigoFilial, const QString& psNomeCampo);
  Q_INVOKABLE QString FilialRazaoSocial(const QString& psCodigoFilial);
  Q_INVOKABLE QString FornecedorCampo(const QString& psCodigoFornecedor,
                                      const QString& psNomeCampo);
  Q_INVOKABLE QDateTime ParametroData(const QString& psParametro, const QString& psFilial);
  Q_INVOKABLE double ParametroDouble(const QString& psParametro, const QString& psFilial);
  Q_INVOKABLE QString ParametroString(const QString& psParametro, const QString& psFilial);
  Q_INVOKABLE QString ProdutoCampo(const QString& psCodigoProduto, const QString& psNomeCampo);
  Q_INVOKABLE QString QueryPesquisa(const QString& psScript);
  // The description (VXROTINA.DESCRICAO) of the routine whose code is
  // given, or of the running routine when the code is blank.
  Q_INVOKABLE QString RotinaNome(const QString& psCodigoRotina = {});
  Q_INVOKABLE bool SemPermissao(int psPermissao);
  Q_INVOKABLE bool TemPermissao(int psPermissao);
  Q_INVOKABLE QString UsuarioLogadoCampo(const QString& psNomeCampo);
  Q_INVOKABLE QString UsuarioLogadoCodigo();
  Q_INVOKABLE QString UsuarioLogadoNome();
  // The value is taken to four decimals, as a fixed-point currency; a value
  // that is not one (not a number, infinite, beyond its range) is a failure.
  Q_INVOKABLE QString ValorPorExtenso(double Valor);
  Q_INVOKABLE QString ConsultaSQL(const QString& SQL);
  // Within a render each question is asked once: its answer is kept until
  // the render ends (a page header asks on every page, a field twice per
  // row).
  Q_INVOKABLE QString Perguntar(const QString& Texto);

  // The text a field prints for `valor` under `mascara` (FormatoRelatorio.h).
  Q_INVOKABLE QString Formatar(const QVariant& valor, const QString& mascara);

 private:
  template <typename R, typename F>
  R Protegido(std::string_view funcao, R vazio, F&& corpo);
  // The first column of the first row of "SELECT campo FROM tabela WHERE
  // filtro" on the second session, as text; `codigo` is bound as :CODIGO.
  QString Consulta(std::string_view campo, const QString& tabela, std::string_view filtro,
                   const std::string* codigo, const std::int64_t* numero);
  db::Query& QueryLocal();

  void Tratar(const std::string& mensagem);

  TVXFerramentas& fFerramentas;
  TTratarErro fTratarErro;
  bool fRenderizando = false;
  // The failures of the running render, in the order they first happened.
  std::vector<std::pair<std::string, int>> fErrosRenderizacao;
  // The answers of Perguntar in the running render.
  std::map<QString, QString> fRespostas;
  std::unique_ptr<db::Query> fQueryLocal;
};

}  // namespace vx::framework
