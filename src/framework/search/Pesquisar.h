#pragma once

// TPesquisar, the routine framework's record search: a component without a
// face that holds a search script (one select body and one numbered
// condition block per search variant), builds the statement of a variant,
// runs it on its dataset and shows the search dialog, with one row or
// several picked. It can also start the registration routine of what is
// searched.
//
// The search script (ScriptSQL), line by line:
//
//   BEGIN SELECT                     the body block
//   SELECT CODCLI, CLIENTE
//     FROM VXCLIENT
//    WHERE DTEXCLUSAO IS NULL
//   END
//   BEGIN 00                         the block of variant 0
//      AND CODCLI = :PARAM1          PARAM1: the value the user types
//      AND CODFILIAL = :FILIAL       another name: a fixed parameter of the caller
//    ORDER BY CODCLI
//   END
//
// A block begins at the line that, trimmed and in upper case, is "BEGIN
// SELECT" or "BEGIN " and the variant's number with at least two digits; it
// ends at the line that, in upper case and not trimmed, is "END" or "END;".
// A line holding ":" is a parameter line; its name runs from after the first
// ":" to the next blank, "," or the end of the line. Lines outside blocks are
// ignored.
//
// Values are always bound, never written into the statement: PARAM1 as
// text, the fixed parameters typed from their values. The statement is run
// as the script's author wrote it, on whichever engine the session is.
//
// The login (user, database password, server, schema owner) comes from the
// routine's context (TContextoRotina), which read it from the command line.

#include "vxframework/db/Field.h"
#include "vxframework/search/DataSetPesquisa.h"
#include "vxframework/search/DialogoPesquisa.h"
#include "vxframework/search/LancadorRotina.h"
#include "vxframework/search/TiposPesquisa.h"
#include "vxframework/services/ContextoRotina.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vx::framework {

// The part of the script to build, in this order: the select body only, the
// variant's condition block only, both.
enum class TBloco { blSQLCorpo, blCondicao, blCompleto };

// A column of the dialog's grid.
struct TColunaPesquisa {
  std::string FieldName;
  std::string Caption;
  int Width = 64;
};

// A font; empty name and size 0: the default font.
struct TFonte {
  std::string Nome;
  int Tamanho = 0;
};

// What links the dataset to the dialog's grid.
struct TDataSource {
  TDataSetPesquisa* DataSet = nullptr;
};

class TPesquisar {
 public:
  static constexpr std::string_view kTituloPadrao = "Pesquisar";
  static constexpr std::uint32_t kCorFundoPadrao = 0xD9FFFF;
  static constexpr std::string_view kSelectMultiSelecao = "SELECT 0 SELECIONADO,";
  static constexpr std::string_view kPrefixoArquivoSQL = "Psq";

  // Messages.
  static constexpr std::string_view kMsgDataSetInvalido =
      "DataSet informado não é válido para esse componente.";
  static constexpr std::string_view kMsgErroFind = "Erro ao exectuar o comando sql.";
  static constexpr std::string_view kMsgErroFindSemTraducao =
      "Erro ao exectuar o comando sql.\rCaracter inválido para o campo!";
  static constexpr std::string_view kMsgErroExec = "Erro ao tentar executar comando SQL.";
  static constexpr std::string_view kMsgCadastroIndisponivel =
      "Formulário de cadastro não disponível.";
  static constexpr std::string_view kMsgSemLoginCadastro =
      "Dados para a abertura de cadastro não disponível.";
  static constexpr std::string_view kMsgArquivoSalvo = "O arquivo com o script sql foi salvo em \"";
  static constexpr std::string_view kSqlPastaErp = "SELECT  DIRORVALIS  FROM VXCONSUM";

  using TEventoFind = std::function<void(TPesquisar& sender, TDataSetPesquisa& dataSet)>;
  using TEventoCadastro = std::function<void(TPesquisar& sender)>;

  // The login, the dialogs and the session for the ERP's folder come from
  // the routine's context (not owned; none: no login, the process's
  // dialogs). `name` names the saved-statement file.
  explicit TPesquisar(TContextoRotina* contexto = nullptr, std::string name = "Pesquisar");
  TPesquisar(const TPesquisar&) = delete;
  TPesquisar& operator=(const TPesquisar&) = delete;
  ~TPesquisar();

  // ---- properties ----

  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }

  // One description per search variant, in variant order.
  std::vector<std::string>& Indice() { return indice_; }
  // The variants with their types; when empty at its first read, it is
  // built from Indice, each variant a text (ftString).
  TIndiceCompleto& IndiceCompleto();
  std::vector<std::string>& ScriptSQL() { return scriptSQL_; }

  TDataSetPesquisa* DataSet() const { return dataSource_.DataSet; }
  // Only a TDataSetPesquisa is accepted: anything else warns "DataSet
  // informado não é válido para esse componente." and leaves none.
  void SetDataSet(TObjetoComClasse* dataSet);

  int IndiceDefault() const { return indiceDefault_; }
  void SetIndiceDefault(int indice) { indiceDefault_ = indice; }
  const std::string& Titulo() const { return titulo_; }
  void SetTitulo(std::string titulo) { titulo_ = std::move(titulo); }
  bool SaveSQL() const { return saveSQL_; }
  void SetSaveSQL(bool valor) { saveSQL_ = valor; }
  bool Especifico() const { return especifico_; }
  void SetEspecifico(bool valor) { especifico_ = valor; }
  // Folder of the saved statements: the executable's folder and "Spool".
  const std::string& PathFile() const { return pathFile_; }
  void SetPathFile(std::string pasta) { pathFile_ = std::move(pasta); }
  std::vector<TColunaPesquisa>& Colunas() { return colunas_; }
  TFonte& Fonte() { return fonte_; }
  std::uint32_t CorFundo() const { return corFundo_; }
  void SetCorFundo(std::uint32_t cor) { corFundo_ = cor; }
  // The statement the dataset holds while no search has run.
  std::vector<std::string>& SQLNull() { return sqlNull_; }
  bool KeyNull() const { return keyNull_; }
  void SetKeyNull(bool valor) { keyNull_ = valor; }
  const std::string& NomeTabela() const { return nomeTabela_; }
  void SetNomeTabela(std::string nome) { nomeTabela_ = std::move(nome); }

  TEventoFind AfterFindExec;
  TEventoFind BeforeFindExec;
  TEventoCadastro ButtonCadastroClick;

  TVXLinguas* VXLinguas() const { return vxLinguas_; }
  void SetVXLinguas(TVXLinguas* linguas) { vxLinguas_ = linguas; }
  const std::string& Aviso() const { return aviso_; }
  void SetAviso(std::string aviso) { aviso_ = std::move(aviso); }
  // True while the dialog is shown.
  bool ExibindoForm() const { return exibindoForm_; }
  int CodigoRotina() const { return codigoRotina_; }
  void SetCodigoRotina(int codigo) { codigoRotina_ = codigo; }
  bool MultiSelecao() const { return multiSelecao_; }
  void SetMultiSelecao(bool valor) { multiSelecao_ = valor; }
  // With MultiSelecao, the dialog opens on the rows picked before
  // (Selecionados): every search ticks them, and a picked code that no
  // search shows stays picked, as a ticked row of its own, so confirming
  // never loses it. False (the default): every search starts unticked and
  // confirming keeps only what was ticked.
  bool MarcarSelecionados() const { return marcarSelecionados_; }
  void SetMarcarSelecionados(bool valor) { marcarSelecionados_ = valor; }
  // The dialog searches its preselected variant with an empty value as it
  // opens (when KeyNull allows it). False (the default): it opens empty.
  bool PesquisarAoAbrir() const { return pesquisarAoAbrir_; }
  void SetPesquisarAoAbrir(bool valor) { pesquisarAoAbrir_ = valor; }
  // Extra conditions added with AddWhere.
  std::vector<std::string>& SQLWhere() { return sqlWhere_; }

  // The last statement built.
  const std::vector<std::string>& SQLParse() const { return sqlParse_; }
  const TSelecionados& Selecionados() const { return selecionados_; }
  void SetSelecionados(TSelecionados selecionados) { selecionados_ = std::move(selecionados); }
  // The login read at creation; none when the routine has none.
  const std::optional<TLoginBanco>& Login() const { return login_; }

  // Where the dialog comes from: this component's factory, else the
  // process's (SetFabricaDialogoPadrao, which the user-interface library
  // sets at start).
  void SetFabricaDialogo(TFabricaDialogoPesquisa fabrica) { fabrica_ = std::move(fabrica); }
  static void SetFabricaDialogoPadrao(TFabricaDialogoPesquisa fabrica);
  // Where AcionarCadastro starts the routine (not owned; none: the
  // process's launcher).
  void SetLancador(TLancadorRotina* lancador) { lancador_ = lancador; }

  // ---- operations ----

  // Builds the statement of the variant `indice` (0 to 255) into SQLParse
  // and returns it. With `validarParametros`, a parameter line other than
  // PARAM1 is kept once for every element of `parametros` equal to its name,
  // and dropped when there is none.
  const std::vector<std::string>& ParserSQL(TBloco bloco,
                                            const std::vector<std::string>& parametros,
                                            bool validarParametros, int indice);
  // The text in upper case; with MultiSelecao, the first "SELECT" becomes
  // "SELECT 0 SELECIONADO," (adicionar) or the other way round.
  std::string SQLMultiSelecao(std::string_view texto, bool adicionar) const;

  // Builds and runs the search of the variant with PARAM1 = paramFixo and
  // the fixed parameters (names and values at the same positions); `ds`
  // replaces the dataset when given. True when the dataset holds a row. A
  // statement that fails is reported in an error box and Find answers
  // whether the dataset has rows.
  bool Find(int indice, std::string_view paramFixo, const std::vector<std::string>& parametros,
            const std::vector<db::Value>& valores, TDataSetPesquisa* ds = nullptr);
  // Shows the search dialog; true when the user confirmed a choice (in
  // multi-selection: picked at least one row). An error while preparing or
  // showing it is raised as std::runtime_error "Erro ao tentar executar
  // comando SQL." (translated), CR LF and the cause.
  // The dataset keeps its rows in memory, so ticking rows in the dialog
  // never reaches the database on any engine: no update statement is set
  // up for it.
  bool Exec(const std::vector<std::string>& parametros, const std::vector<db::Value>& valores,
            TDataSetPesquisa* ds = nullptr);

  // Forgets the picked rows and puts the SQLNull statement in the dataset,
  // closed.
  void Clear();
  // Adds a condition to the statements built from now on ("AND (...)"; the
  // first of a script without WHERE becomes "WHERE (...)").
  void AddWhere(std::string_view psCondicao);
  void RestaurarSQL() { sqlWhere_.clear(); }
  TDataSource& GetDataSouce() { return dataSource_; }

  // The picked values of Campo1 (index 1) or Campo2 (index 2) as text,
  // between single quotes (inner quotes doubled) when `texto`, joined with
  // the separator. Any other index, or nothing picked: empty.
  std::string GetSelecionados(int index, std::string_view separador, bool texto) const;
  // A new sorted list without duplicates from a text of codes: quotes and
  // double quotes removed, ";" read as ",". `pbUsaAspas` changes nothing.
  static std::vector<std::string> StrToListSelecionados(std::string_view psTexto, bool pbUsaAspas);
  // The list becomes the picked rows (Campo1 and Campo2 both the list).
  // `pbUsaAspas` changes nothing; an empty list changes nothing.
  void SetSelecionados(const std::vector<std::string>& pcLista, bool pbUsaAspas);

  // Starts the registration routine CodigoRotina from the ERP's folder
  // (ButtonCadastroClick instead, when set).
  //
  // The folder is read with "SELECT  DIRORVALIS  FROM VXCONSUM" on the
  // context's session (on the dataset's while the context has none); the
  // program is ExecutavelRotina(folder, CodigoRotina), started through the
  // launcher with the context's ComandoRotina: the login as arguments but
  // the password in VX_DB_PASSWORD, not waited for. A login value missing:
  // the warning "Dados para a abertura de cadastro não disponível." and
  // EAbortSilencioso. The folder not read or the program not started: the
  // warning "Formulário de cadastro não disponível.".
  void AcionarCadastro();

 private:
  void PassarBloco(const std::string& inicio, const std::vector<std::string>& parametros,
                   bool validarParametros, bool& whereAdicionado);
  void InserirAvante(std::string linha);
  void InserirRecursivo(std::string linha);
  void ColocarSQLNull();
  void RelatarErroFind(const std::exception& erro);
  void Avisar(std::string_view mensagem);
  TDialogos& Dialogos() const;
  TVXLinguas& LinguasOuLocal(std::optional<TVXLinguas>& local) const;

  TContextoRotina* contexto_;
  std::string name_;
  std::vector<std::string> indice_;
  std::optional<TIndiceCompleto> indiceCompleto_;
  std::vector<std::string> scriptSQL_;
  TDataSource dataSource_;
  int indiceDefault_ = 0;
  std::string titulo_{kTituloPadrao};
  bool saveSQL_ = false;
  bool especifico_ = false;
  std::string pathFile_;
  std::vector<TColunaPesquisa> colunas_;
  TFonte fonte_;
  std::uint32_t corFundo_ = kCorFundoPadrao;
  std::vector<std::string> sqlNull_;
  bool keyNull_ = true;
  std::string nomeTabela_;
  TVXLinguas* vxLinguas_ = nullptr;
  std::string aviso_;
  bool exibindoForm_ = false;
  int codigoRotina_ = 0;
  bool multiSelecao_ = false;
  bool marcarSelecionados_ = false;
  bool pesquisarAoAbrir_ = false;
  std::vector<std::string> sqlWhere_;
  std::vector<std::string> sqlParse_;
  TSelecionados selecionados_;
  std::optional<TLoginBanco> login_;
  TFabricaDialogoPesquisa fabrica_;
  TLancadorRotina* lancador_ = nullptr;
};

}  // namespace vx::framework
