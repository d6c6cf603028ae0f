/*
 * Builds a search statement from scriptSQL_, runs it and shows the search dialog. The script is
 * read in blocks that open with "BEGIN SELECT" or "BEGIN nn" and close with END. ParserSQL
 * rebuilds the shared sqlParse_ from those blocks, placing AddWhere conditions ahead of any GROUP
 * BY. Find runs the result on the TDataSetPesquisa, while Exec gets a dialog from a factory, shows
 * it and keeps the confirmed picks in selecionados_ for GetSelecionados. AcionarCadastro runs the
 * registration handler or starts the registration routine's program.
 */
#include "vxframework/search/Pesquisar.h"

#include "vxframework/db/Query.h"
#include "vxframework/platform/Text.h"
#include "vxframework/services/VXFormatacao.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace vx::framework {
namespace {

// One process-wide factory, empty until SetFabricaDialogoPadrao fills it. Exec falls back to it
// when the component has no factory of its own.
TFabricaDialogoPesquisa& FabricaPadrao() {
  static TFabricaDialogoPesquisa fabrica;
  return fabrica;
}

std::string Maiusculas(std::string_view texto) {
  return AsciiUpper(texto);
}

// The parameter name of a line holding ":": from after the first ":" up to
// the next blank or "," or the end of the line.
std::string NomeParametro(std::string_view linha) {
  // Callers pass only lines containing ':'. For "AND COD = :PCOD, X" the name is "PCOD".
  const std::size_t inicio = linha.find(':') + 1;
  const std::size_t fim = linha.find_first_of(" ,", inicio);
  return std::string(linha.substr(inicio, fim == std::string_view::npos ? fim : fim - inicio));
}

// Every line, the last included, is followed by '\n'. Separar then splits the text back into the
// same lines when no line itself holds '\n'.
std::string Juntar(const std::vector<std::string>& linhas) {
  std::string texto;
  for (const auto& linha : linhas) {
    texto += linha;
    texto += '\n';
  }
  return texto;
}

// A final '\n' does not produce an empty last line, which keeps the round trip with Juntar exact.
std::vector<std::string> Separar(std::string_view texto) {
  std::vector<std::string> linhas;
  std::size_t inicio = 0;
  while (inicio < texto.size()) {
    std::size_t fim = texto.find('\n', inicio);
    if (fim == std::string_view::npos) {
      fim = texto.size();
    }
    linhas.emplace_back(texto.substr(inicio, fim - inicio));
    inicio = fim + 1;
  }
  return linhas;
}

// Only the first occurrence is replaced, so only the statement's leading SELECT is changed, not
// one in a subquery.
void TrocarPrimeiro(std::string& texto, std::string_view de, std::string_view para) {
  if (const std::size_t pos = texto.find(de); pos != std::string::npos) {
    texto.replace(pos, de.size(), para);
  }
}

// Resets ExibindoForm on every path.
class TExibindo {
 public:
  // Set on construction and reset in the destructor, so an exception thrown by Execute still
  // clears the flag.
  explicit TExibindo(bool& exibindo) : exibindo_(exibindo) { exibindo_ = true; }
  ~TExibindo() { exibindo_ = false; }
  TExibindo(const TExibindo&) = delete;
  TExibindo& operator=(const TExibindo&) = delete;

 private:
  bool& exibindo_;
};

// A dialog with one OK button whose text is shown as given: its fixed part
// was translated by the caller, the rest (an error's message, a path) must
// not be looked up. Title and button as the translation component gives them.
void MostrarTextoPronto(TVXLinguas& linguas, TMsgDlgType tipo, std::string texto) {
  TDialogo dialogo;
  dialogo.Tipo = tipo;
  dialogo.Titulo =
      linguas.ObtenhaTextoNoIdioma(tipo == TMsgDlgType::mtError ? "Erro" : "Informação");
  dialogo.Texto = std::move(texto);
  TBotaoDialogo ok;
  ok.Tipo = TMsgDlgBtn::mbOK;
  ok.Caption = linguas.ObtenhaTextoNoIdioma("OK");
  // '&' goes before the first ASCII letter to mark it as the button's accelerator: "OK" becomes
  // "&OK", and a caption without letters stays as it is.
  for (std::size_t i = 0; i < ok.Caption.size(); ++i) {
    const char letra = ok.Caption[i];
    if ((letra >= 'A' && letra <= 'Z') || (letra >= 'a' && letra <= 'z')) {
      ok.Caption.insert(i, "&");
      break;
    }
  }
  ok.Padrao = true;
  dialogo.Botoes.push_back(std::move(ok));
  dialogo.BotaoPadrao = TMsgDlgBtn::mbOK;
  dialogo.FaixaInformacao = TextoFaixaInformacao();
  linguas.Dialogos().Mostrar(dialogo);
}

}  // namespace

TPesquisar::TPesquisar(TContextoRotina* contexto, std::string name)
    : contexto_(contexto), name_(std::move(name)) {
  // Find writes the statement into this Spool folder only when saveSQL_ is set and the folder
  // exists.
  pathFile_ = InfoAplicacao().PastaExecutavel + "Spool";
  if (contexto_ != nullptr && contexto_->TemLogin()) {
    login_ = contexto_->Login();
  }
}

TPesquisar::~TPesquisar() = default;

void TPesquisar::SetFabricaDialogoPadrao(TFabricaDialogoPesquisa fabrica) {
  FabricaPadrao() = std::move(fabrica);
}

TIndiceCompleto& TPesquisar::IndiceCompleto() {
  // The variant list is built on first use from indice_, with every entry typed as a string.
  if (!indiceCompleto_) {
    indiceCompleto_.emplace();
    for (const auto& descricao : indice_) {
      indiceCompleto_->Add(descricao, TFieldType::ftString);
    }
  }
  return *indiceCompleto_;
}

void TPesquisar::SetDataSet(TObjetoComClasse* dataSet) {
  if (dataSet == nullptr) {
    dataSource_.DataSet = nullptr;
    return;
  }
  // An object that is not a TDataSetPesquisa leaves the component without a dataset and warns the
  // user.
  auto* pesquisa = dynamic_cast<TDataSetPesquisa*>(dataSet);
  if (pesquisa == nullptr) {
    dataSource_.DataSet = nullptr;
    Avisar(kMsgDataSetInvalido);
    return;
  }
  dataSource_.DataSet = pesquisa;
}

TDialogos& TPesquisar::Dialogos() const {
  // Without a routine context, the process-wide dialogs are used.
  return contexto_ != nullptr ? contexto_->Dialogos() : TDialogos::Padrao();
}

TVXLinguas& TPesquisar::LinguasOuLocal(std::optional<TVXLinguas>& local) const {
  if (vxLinguas_ != nullptr) {
    return *vxLinguas_;
  }
  // No translation component: the same dialogs, in Portuguese.
  return local.emplace(&Dialogos());
}

void TPesquisar::Avisar(std::string_view mensagem) {
  std::optional<TVXLinguas> local;
  LinguasOuLocal(local).Atencao(mensagem);
}

// ---- building the statement ----

void TPesquisar::InserirAvante(std::string linha) {
  // The line goes before the first line containing GROUP BY, in any letter case, or at the end
  // when there is none.
  const auto grupo = std::find_if(sqlParse_.begin(), sqlParse_.end(), [](const std::string& l) {
    return Maiusculas(l).find("GROUP BY") != std::string::npos;
  });
  sqlParse_.insert(grupo, std::move(linha));
}

void TPesquisar::InserirRecursivo(std::string linha) {
  // Scanning back from the last line, a GROUP BY reached before any WHERE gets the line in front
  // of it. Reaching a WHERE first, or no GROUP BY at all, appends the line.
  for (std::size_t i = sqlParse_.size(); i-- > 0;) {
    const std::string maiuscula = Maiusculas(sqlParse_[i]);
    if (maiuscula.find("GROUP BY") != std::string::npos) {
      sqlParse_.insert(sqlParse_.begin() + static_cast<std::ptrdiff_t>(i), std::move(linha));
      return;
    }
    if (maiuscula.find("WHERE") != std::string::npos) {
      break;
    }
  }
  sqlParse_.push_back(std::move(linha));
}

void TPesquisar::PassarBloco(const std::string& inicio, const std::vector<std::string>& parametros,
                             bool validarParametros, bool& whereAdicionado) {
  // Lines are skipped until one equals the block's opening line once trimmed and upper-cased. The
  // opening line itself is not copied.
  bool dentro = false;
  for (const auto& linha : scriptSQL_) {
    if (!dentro) {
      dentro = Maiusculas(Aparar(linha)) == inicio;
      continue;
    }
    const std::string maiuscula = Maiusculas(linha);
    // Only a line reading exactly "END" or "END;", in any case, ends the block. Without one, the
    // block runs to the end of the script.
    if (maiuscula == "END" || maiuscula == "END;") {
      // The AddWhere conditions go in once per ParserSQL call, at the first block end reached.
      // With blCompleto that is the end of the SELECT block, before the variant's lines are added.
      if (!whereAdicionado) {
        for (const auto& condicao : sqlWhere_) {
          InserirAvante(condicao);
        }
        whereAdicionado = true;
      }
      return;
    }
    // Lines without a parameter are always kept.
    if (linha.find(':') == std::string::npos) {
      sqlParse_.push_back(linha);
    } else if (!validarParametros) {
      InserirRecursivo(linha);
    } else {
      const std::string nome = NomeParametro(linha);
      // PARAM1 lines are always kept. A line with any other parameter is kept only when its name
      // appears, with the same letter case, among the caller's names.
      if (Maiusculas(nome) == "PARAM1") {
        InserirRecursivo(linha);
      } else {
        for (const auto& parametro : parametros) {
          if (parametro == nome) {
            sqlParse_.push_back(linha);
          }
        }
      }
    }
  }
}

const std::vector<std::string>& TPesquisar::ParserSQL(TBloco bloco,
                                                      const std::vector<std::string>& parametros,
                                                      bool validarParametros, int indice) {
  sqlParse_.clear();
  if (DataSet() != nullptr) {
    // Closing empties the table before anything can fail, so a failed search leaves no rows of an
    // earlier one behind.
    DataSet()->Close();
  }
  bool whereAdicionado = false;
  // The multi-selection SELECT is put in even when parsing throws, before the error is rethrown.
  const auto finalizar = [this] {
    if (multiSelecao_) {
      sqlParse_ = Separar(SQLMultiSelecao(Juntar(sqlParse_), true));
    }
  };
  try {
    // Variant 3 reads the block "BEGIN 03", and variant 120 reads "BEGIN 120". The buffer of 8
    // holds any number in 0 to 255.
    if (indice < 0 || indice > 255) {
      throw std::out_of_range("A variante de pesquisa " + std::to_string(indice) +
                              " não está entre 0 e 255.");
    }
    if (bloco == TBloco::blSQLCorpo || bloco == TBloco::blCompleto) {
      PassarBloco("BEGIN SELECT", parametros, validarParametros, whereAdicionado);
    }
    if (bloco == TBloco::blCondicao || bloco == TBloco::blCompleto) {
      char numero[8];
      std::snprintf(numero, sizeof numero, "%02d", indice);
      PassarBloco(std::string("BEGIN ") + numero, parametros, validarParametros, whereAdicionado);
    }
  } catch (...) {
    finalizar();
    throw;
  }
  finalizar();
  return sqlParse_;
}

std::string TPesquisar::SQLMultiSelecao(std::string_view texto, bool adicionar) const {
  // The whole text is upper-cased, whether or not multi-selection is on. The search for SELECT
  // therefore matches any letter case of the input.
  std::string resultado = MaiusculasLocal(texto);
  if (multiSelecao_) {
    if (adicionar) {
      TrocarPrimeiro(resultado, "SELECT", kSelectMultiSelecao);
    } else {
      TrocarPrimeiro(resultado, kSelectMultiSelecao, "SELECT");
    }
  }
  return resultado;
}

void TPesquisar::AddWhere(std::string_view psCondicao) {
  const std::string condicao(Aparar(psCondicao));
  if (condicao.empty()) {
    return;
  }
  // WHERE is looked for anywhere in the script. On a script without one, AddWhere("A=1") then
  // AddWhere("B=2") gives "WHERE (A=1)" and "AND (B=2)".
  if (!sqlWhere_.empty() || Maiusculas(Juntar(scriptSQL_)).find("WHERE") != std::string::npos) {
    sqlWhere_.push_back("AND (" + condicao + ")");
  } else {
    // The statement has no WHERE of its own: the first condition brings it.
    sqlWhere_.push_back("WHERE (" + condicao + ")");
  }
}

// ---- searching ----

void TPesquisar::RelatarErroFind(const std::exception& erro) {
  // With a translation component, the error's own message follows the translated text. Without
  // one, only a fixed message is shown.
  if (vxLinguas_ != nullptr) {
    MostrarTextoPronto(*vxLinguas_, TMsgDlgType::mtError,
                       vxLinguas_->ObtenhaTextoNoIdioma(kMsgErroFind) + "\r" + erro.what());
    return;
  }
  std::optional<TVXLinguas> local;
  LinguasOuLocal(local).MessageDlg(kMsgErroFindSemTraducao, {}, TMsgDlgType::mtCustom,
                                   {TMsgDlgBtn::mbOK});
}

bool TPesquisar::Find(int indice, std::string_view paramFixo,
                      const std::vector<std::string>& parametros,
                      const std::vector<db::Value>& valores, TDataSetPesquisa* ds) {
  // A different dataset passed in replaces the component's own, through the same check SetDataSet
  // makes.
  if (ds != nullptr && ds != DataSet()) {
    SetDataSet(ds);
  }
  TDataSetPesquisa* dados = DataSet();
  if (dados == nullptr) {
    return false;
  }
  const TDataSetState estado = dados->State();
  // A pending edit, insert or key state is cancelled before the statement is replaced.
  if (estado == TDataSetState::dsEdit || estado == TDataSetState::dsInsert ||
      estado == TDataSetState::dsSetKey) {
    dados->Cancel();
  }
  if (BeforeFindExec) {
    BeforeFindExec(*this, *dados);
  }
  bool aberto = false;
  // Every error except EAbortSilencioso is shown to the user and swallowed. Find then answers
  // false, since the table was emptied by Close before the error.
  try {
    ParserSQL(TBloco::blCompleto, parametros, true, indice);
    // The file is overwritten on each search, and its path is shown to the user after it is
    // written.
    if (saveSQL_ && !pathFile_.empty() && std::filesystem::is_directory(pathFile_)) {
      std::string arquivo = pathFile_;
      if (arquivo.back() != '/') {
        arquivo += '/';
      }
      arquivo += std::string(kPrefixoArquivoSQL) + name_ + ".sql";
      {
        std::ofstream saida(arquivo, std::ios::binary | std::ios::trunc);
        saida << Juntar(sqlParse_);
        if (!saida) {
          throw std::runtime_error("Não foi possível gravar o comando em " + arquivo + ".");
        }
      }
      std::optional<TVXLinguas> local;
      TVXLinguas& linguas = LinguasOuLocal(local);
      MostrarTextoPronto(linguas, TMsgDlgType::mtInformation,
                         linguas.ObtenhaTextoNoIdioma(kMsgArquivoSalvo) + arquivo + "\"");
    }
    // The count check runs after the statement is saved, so a mismatched call still leaves the
    // file for inspection.
    if (parametros.size() != valores.size()) {
      throw std::invalid_argument("A pesquisa recebeu " + std::to_string(parametros.size()) +
                                  " nomes de parâmetro e " + std::to_string(valores.size()) +
                                  " valores.");
    }
    dados->SetSQL(sqlParse_);
    // Only what the statement names is bound: a fixed parameter of another
    // variant's lines, or PARAM1 of a variant without it, is left out.
    if (dados->PossuiParametro("PARAM1")) {
      // PARAM1 receives the typed value as text.
      dados->SetParametro("PARAM1", db::Value(std::string(paramFixo)));
    }
    for (std::size_t i = 0; i < parametros.size(); ++i) {
      if (dados->PossuiParametro(parametros[i])) {
        dados->SetParametro(parametros[i], valores[i]);
      }
    }
    dados->Open();
    aberto = true;
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& erro) {
    RelatarErroFind(erro);
  }
  // AfterFindExec runs only after a successful Open, and outside the error handling, so its
  // exceptions reach the caller.
  if (aberto && AfterFindExec) {
    AfterFindExec(*this, *dados);
  }
  // The answer is whether rows were found; it is false after a reported error.
  return !dados->IsEmpty();
}

void TPesquisar::ColocarSQLNull() {
  if (DataSet() != nullptr) {
    DataSet()->SetSQL(sqlNull_);
  }
}

// Forgets the picks and puts the dataset back on the null statement.
void TPesquisar::Clear() {
  selecionados_ = TSelecionados{};
  ColocarSQLNull();
}

bool TPesquisar::Exec(const std::vector<std::string>& parametros,
                      const std::vector<db::Value>& valores, TDataSetPesquisa* ds) {
  if (ds != nullptr && ds != DataSet()) {
    SetDataSet(ds);
  }
  std::unique_ptr<TDialogoPesquisa> dialogo;
  TResultadoDialogoPesquisa resultado;
  try {
    // The component's own factory takes precedence over the process-wide one.
    const TFabricaDialogoPesquisa& fabrica = fabrica_ ? fabrica_ : FabricaPadrao();
    if (!fabrica) {
      throw std::runtime_error(
          "Nenhum diálogo de pesquisa foi instalado (TPesquisar::SetFabricaDialogoPadrao).");
    }
    if (DataSet() == nullptr) {
      throw std::runtime_error("O componente de pesquisa não tem conjunto de dados.");
    }
    dialogo = fabrica(*this);
    if (!dialogo) {
      throw std::runtime_error("Não foi possível criar o diálogo de pesquisa.");
    }
    // The dialog starts on the null statement, so no rows are shown before its first search.
    ColocarSQLNull();

    TDadosDialogoPesquisa dados;
    dados.Caption = titulo_;
    dados.Aviso = aviso_;
    dados.DataSet = DataSet();
    for (const auto& item : IndiceCompleto().Itens()) {
      dados.Indices.push_back({TraduzirTexto(vxLinguas_, item.Descricao), item.Tipo});
    }
    dados.IndiceDefault = indiceDefault_;
    dados.KeyNull = keyNull_;
    dados.Parametros = parametros;
    dados.Valores = valores;
    dados.ColunaSelecaoVisivel = multiSelecao_;
    for (const auto& coluna : colunas_) {
      // Only the name, caption and width are copied; the editable, focusable and resizable flags
      // keep their defaults.
      dados.Colunas.push_back({coluna.FieldName, coluna.Caption, coluna.Width});
    }
    dados.BotaoCadastroVisivel =
        (codigoRotina_ != 0 && vxLinguas_ != nullptr) || static_cast<bool>(ButtonCadastroClick);
    dados.VXLinguas = vxLinguas_;
    // Earlier picks are handed over only in multi-selection with marcarSelecionados_ on.
    dados.MarcarSelecionados = multiSelecao_ && marcarSelecionados_;
    if (dados.MarcarSelecionados) {
      dados.Selecionados = selecionados_;
    }
    dados.PesquisarAoAbrir = pesquisarAoAbrir_;
    dialogo->Preparar(dados);

    TExibindo exibindo(exibindoForm_);
    resultado = dialogo->Execute();
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception& erro) {
    // Other errors are rethrown with the translated prefix and the original message appended.
    // EAbortSilencioso passes through unchanged.
    throw std::runtime_error(TraduzirTexto(vxLinguas_, kMsgErroExec) + "\r\n" + erro.what());
  }
  if (resultado.Confirmado) {
    // A cancelled dialog keeps the earlier picks.
    selecionados_ = std::move(resultado.Selecionados);
  }
  // A confirmation over an empty dataset, or in multi-selection with nothing picked, answers
  // false.
  bool confirmado = resultado.Confirmado && !DataSet()->IsEmpty();
  if (multiSelecao_ && selecionados_.Total == 0) {
    confirmado = false;
  }
  // This is reached only when no exception left the dialog.
  dialogo->SoltarTeclaCtrl();
  return confirmado;
}

// ---- the picked rows ----

std::string TPesquisar::GetSelecionados(int index, std::string_view separador, bool texto) const {
  // Only fields 1 and 2 exist; any other index, or no picks, gives an empty string.
  if ((index != 1 && index != 2) || selecionados_.Total == 0) {
    return {};
  }
  const auto& campo = index == 1 ? selecionados_.Campo1 : selecionados_.Campo2;
  std::string resultado;
  for (const auto& valor : campo) {
    std::string valorTexto = TextoDoValor(valor);
    if (texto) {
      // Quoting doubles inner single quotes: O'Neil becomes 'O''Neil'.
      std::string citado = "'";
      for (const char c : valorTexto) {
        citado += c;
        if (c == '\'') {
          citado += '\'';
        }
      }
      valorTexto = citado + "'";
    }
    resultado += valorTexto;
    resultado += separador;
  }
  // The trailing separator is cut off: values 10 and 20 joined with ", " give "10, 20".
  if (!campo.empty()) {
    resultado.resize(resultado.size() - separador.size());
  }
  return resultado;
}

std::vector<std::string> TPesquisar::StrToListSelecionados(std::string_view psTexto,
                                                           bool /*pbUsaAspas*/) {
  std::vector<std::string> lista;
  if (psTexto.empty()) {
    return lista;
  }
  std::string texto;
  for (const char c : psTexto) {
    // Quotes are dropped and ';' counts as ','. The list is kept sorted, comparing ASCII upper
    // case, and a case-insensitive duplicate is not added, so "'b';'A';'a'" yields A and b. Items
    // are not trimmed, and an empty item is kept.
    if (c == '\'' || c == '"') {
      continue;
    }
    texto += c == ';' ? ',' : c;
  }
  const auto menor = [](const std::string& a, const std::string& b) {
    return AsciiUpper(a) < AsciiUpper(b);
  };
  std::size_t inicio = 0;
  while (true) {
    const std::size_t fim = texto.find(',', inicio);
    std::string item = texto.substr(inicio, fim == std::string::npos ? fim : fim - inicio);
    const auto pos = std::lower_bound(lista.begin(), lista.end(), item, menor);
    if (pos == lista.end() || menor(item, *pos)) {
      lista.insert(pos, std::move(item));
    }
    if (fim == std::string::npos) {
      break;
    }
    inicio = fim + 1;
  }
  return lista;
}

void TPesquisar::SetSelecionados(const std::vector<std::string>& pcLista, bool /*pbUsaAspas*/) {
  // An empty list leaves the earlier picks as they were.
  if (pcLista.empty()) {
    return;
  }
  TSelecionados selecionados;
  // Each item becomes both the code and the description of one pick.
  selecionados.Total = static_cast<int>(pcLista.size());
  for (const auto& item : pcLista) {
    selecionados.Campo1.emplace_back(item);
    selecionados.Campo2.emplace_back(item);
  }
  selecionados_ = std::move(selecionados);
}

// ---- the registration routine ----

void TPesquisar::AcionarCadastro() {
  // A handler replaces the built-in launch entirely.
  if (ButtonCadastroClick) {
    ButtonCadastroClick(*this);
    return;
  }
  // All four login parts are required. Otherwise the user is warned and EAbortSilencioso ends the
  // action, passing through the handlers in Exec and Find.
  if (!login_ || login_->Usuario.empty() || login_->Senha.empty() || login_->Servidor.empty() ||
      login_->Proprietario.empty()) {
    Avisar(kMsgSemLoginCadastro);
    throw EAbortSilencioso();
  }
  try {
    db::Session* sessao = nullptr;
    // The routine context's session is used when it is connected; otherwise the dataset's session
    // is used.
    if (contexto_ != nullptr && contexto_->Conectado()) {
      sessao = &contexto_->Sessao();
    } else if (DataSet() != nullptr) {
      sessao = &DataSet()->Sessao();
    } else {
      throw std::runtime_error("Não há sessão para ler a pasta do ERP.");
    }
    db::Query query(*sessao);
    query.SQL().Add(std::string(kSqlPastaErp));
    query.Open();
    // An empty result reads as "", which the blank check below turns into an error.
    const std::string pasta = query.IsEmpty() ? "" : query.FieldByName("DIRORVALIS").AsString();
    if (Aparar(pasta).empty()) {
      throw std::runtime_error("VXCONSUM holds no ERP folder (DIRORVALIS)");
    }
    const TComandoRotina comando = contexto_->ComandoRotina(
        ExecutavelRotina(std::string(Aparar(pasta)), codigoRotina_), codigoRotina_);
    (lancador_ != nullptr ? *lancador_ : TLancadorRotina::Padrao()).Iniciar(comando);
  } catch (const EAbortSilencioso&) {
    throw;
  } catch (const std::exception&) {
    // Any failure to read the folder or start the program gives the same warning; the error's own
    // text is not shown.
    Avisar(kMsgCadastroIndisponivel);
  }
}

}  // namespace vx::framework
