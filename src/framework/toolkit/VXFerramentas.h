#pragma once

// TVXFerramentas, the routine framework's toolkit: document and registration
// numbers from the ERP's next-number columns and from sequences, row locks
// without waiting, the branch parameter cache, database object tests and the
// server's clock, and the user's permissions. It works on a second session
// of its own (its own connection to the routine's database), so that a
// number handed out is committed at once and never returned by a rollback
// of the routine's own work.
//
// The statements are the ERP's Oracle texts; PostgreSQL and SQLite run their
// equivalents (see VXFerramentasSql.h, which builds every text).

#include "vxframework/db/Field.h"
#include "vxframework/platform/DateTime.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace vx::db {
class Query;
class Session;
}  // namespace vx::db

namespace vx::framework {

class TVXLinguas;

// The next-number columns of VXCONSUM, "PROX" + suffix, in the ERP's order.
#define VX_SUFIXOS_PROXIMO(X) \
  X(CODPLPAG)                 \
  X(CODPRACA)                 \
  X(CODUSUR)                  \
  X(NUMAPLIC)                 \
  X(NUMBONUS)                 \
  X(NUMBORDERO)               \
  X(NUMBORDEROCR)             \
  X(NUMCAR)                   \
  X(NUMCLI)                   \
  X(NUMCODBARRALOTE)          \
  X(NUMCONHEC)                \
  X(NUMCONTRATO)              \
  X(NUMCUSTODIA)              \
  X(NUMFORNEC)                \
  X(NUMINDENIZ)               \
  X(NUMINVENTROT)             \
  X(NUMLANC)                  \
  X(NUMLOTE)                  \
  X(NUMLOTECUSTODIA)          \
  X(NUMLOTEEM)                \
  X(NUMLOTEMP)                \
  X(NUMLOTENFE)               \
  X(NUMLOTENFEDPEC)           \
  X(NUMLOTEREAGENTE)          \
  X(NUMLOTESA)                \
  X(NUMMANIF)                 \
  X(NUMNEG)                   \
  X(NUMOP)                    \
  X(NUMOPI)                   \
  X(NUMORC)                   \
  X(NUMORDEMTRANSF)           \
  X(NUMPCP)                   \
  X(NUMPED)                   \
  X(NUMPEDTLMK)               \
  X(NUMPESQUISA)              \
  X(NUMPRODUT)                \
  X(NUMRCA)                   \
  X(NUMRPA)                   \
  X(NUMSIMULACAOPCP)          \
  X(NUMTIRA)                  \
  X(NUMTRANS)                 \
  X(NUMTRANSAVULSA)           \
  X(NUMTRANSCRFOR)            \
  X(NUMTRANSENT)              \
  X(NUMTRANSOP)               \
  X(NUMTRANSVENDA)            \
  X(NUMTRANSVENDOR)           \
  X(NUMTRANSWMS)              \
  X(NUMTROCA)                 \
  X(NUMVALE)                  \
  X(NUMVERBA)

// The suffixes above as texts, in the same order.
const std::vector<std::string>& SufixosProximo();

// The kinds of data a user is granted codes of (VXLIB.CODTABELA).
enum class TTabelaPermissao {
  Filial = 1,
  Departamento = 2,
  Fornecedor = 3,
  Banco = 4,
  Moeda = 5,
  GrupoContas = 6,
  Supervisor = 7,
  Cobranca = 8,
  Diretorio = 9,
  CentroCusto = 10
};

// The type code under which a parameter was read (TIPO of the cache).
enum class TTipoParametro { Texto = 1, Logico = 5, Numero = 6, Data = 9 };

// One entry of the parameter cache.
struct TParametroCache {
  std::string Parametro;
  std::string Filial;
  std::optional<std::string> Valor;  // NULL reads as empty text
  TTipoParametro Tipo = TTipoParametro::Texto;
  int Id = 0;
  std::string Titulo;
  std::string PorFilial;
  std::string TextoAjuda;
};

// One row of the grant cache.
struct TPermissaoCache {
  int CodRotina = 0;
  int CodControle = 0;
  std::string Descricao;
  std::string Acesso;  // "S" grants
  int CodUsuario = 0;
};

class TVXFerramentas {
 public:
  // The error of a failed allocation (the column's name, never the cause).
  static std::string MensagemErroProximo(std::string_view tabela, std::string_view campo);

  // `sessao` is the routine's main session (not owned); it must be
  // connected before the toolkit's first database work.
  explicit TVXFerramentas(db::Session& sessao);
  ~TVXFerramentas();
  TVXFerramentas(const TVXFerramentas&) = delete;
  TVXFerramentas& operator=(const TVXFerramentas&) = delete;

  // ---- the routine's context ----

  int CodMatricula() const { return fCodMatricula; }
  // The logged user. The permission caches answer for one user: setting it
  // empties them (the grant cache, the data permissions, the permitted
  // branches), so that a new user never gets the previous user's rights.
  void SetCodMatricula(int codigo);
  int CodPerfil() const { return fCodPerfil; }
  void SetCodPerfil(int codigo) { fCodPerfil = codigo; }
  int CodRotina() const { return fCodRotina; }
  void SetCodRotina(int codigo) { fCodRotina = codigo; }
  // The spool folder (ERRO.SQL, the unknown-term log), kept with a trailing "/".
  const std::string& DiretorioSpool() const { return fDiretorioSpool; }
  void SetDiretorioSpool(std::string_view diretorio);
  // The translation component for the toolkit's messages (not owned). None:
  // one of the toolkit's own, made on first use, with the unknown-term log
  // "termosDesc.txt" in the spool folder.
  void SetVXLinguas(TVXLinguas* linguas) { fVXLinguasExterna = linguas; }
  TVXLinguas& VXLinguas();
  // The executable's file name the running routine's code is read from;
  // by default the running program's.
  void SetNomeExecutavel(std::string nome) { fNomeExecutavel = std::move(nome); }
  std::string NomeExecutavel() const;

  // ---- sessions ----

  db::Session& Sessao() { return fSessao; }
  // The second session, opened on first use.
  db::Session& GetSegundaSessao();
  // A new session on the main session's database, owned by the toolkit,
  // labelled with the program and the user (and, when asked, the profile).
  // Throws std::runtime_error with the failing step's message.
  db::Session& ObterNovaSessaoOracle(bool pIdenticarRotina);
  // Runs one statement on `sessao`; a text that is blank does nothing. On
  // failure the text is written to "ERRO.SQL" in the spool folder and the
  // error's message raised again.
  void ExecutarSQL(db::Session& sessao, std::string_view ASQL);

  // ---- numbers and locks ----

  // The number to use now from `psCampo` of `psTabela` (the rows `psFiltro`
  // selects), leaving the column `pdIncremeta` further on, committed at once
  // in the second session. Raises MensagemErroProximo on any database failure.
  double Proximo(std::string_view psCampo, std::string_view psTabela, double pdIncremeta,
                 std::string_view psFiltro = {});
#define VX_DECLARAR_PROXIMO(sufixo) double Proximo##sufixo(double pdIncremeta);
  VX_SUFIXOS_PROXIMO(VX_DECLARAR_PROXIMO)
#undef VX_DECLARAR_PROXIMO

  double ProximoSequence(std::string_view psNomeSequence);
  double ValorAtualSequence(std::string_view psNomeSequence);
  // The first column of the first row, or NULL (std::monostate) without one.
  db::Value SQLConsulta(std::string_view psCampo, std::string_view psTabela,
                        std::string_view psFiltro = {});
  // True when a row matches and is now locked by the second session (until
  // it next commits or rolls back); false, after a warning to the user, when
  // another session holds it. SQLite cannot lock a row: there it answers
  // whether the row exists.
  bool BloquearRegistro(std::string_view pTabela, std::string_view pWhere);

  // ---- branch parameters ----

  std::string ObterParametroString(std::string_view psParametro, std::string_view psFilial = {});
  std::string ObterParametroStringNVL(std::string_view psParametro, std::string_view psDefault,
                                      std::string_view psFilial = {});
  std::string ObterParametroBoolean(std::string_view psParametro, std::string_view psFilial = {});
  std::string ObterParametroBoolean(std::string_view psParametro, std::string_view psFilial,
                                    std::string_view psValorVerdadeiro,
                                    std::string_view psValorFalso);
  double ObterParametroDouble(std::string_view psParametro, std::string_view psFilial = {});
  DateTime ObterParametroData(std::string_view psParametro, std::string_view psFilial = {});
  void ObterParametroTodos(const std::vector<std::string>& pvListaParametro,
                           std::string_view psCodFilial);
  void ObterParametroListados(const std::vector<std::string>& pvListaParametro);
  void LimparParametros() {
    fParametros.clear();
  }
  void LimparParametrosEPermissao(bool pbExibirMsg);
  // The cache entry of that exact key, if any.
  const TParametroCache* ParametroEmCache(std::string_view psParametro, std::string_view psFilial,
                                          TTipoParametro tipo) const;
  std::size_t QuantidadeParametrosEmCache() const {
    return fParametros.size();
  }

  // ---- database objects and the server's clock ----

  bool ExisteTabela(std::string_view psNomeTabela);
  bool ExisteView(std::string_view psNomeView);
  bool ExisteCampo(std::string_view psNomeTabela, std::string_view psNomeCampo);
  bool ExisteConstraint(std::string_view psTabela, std::string_view psNomeChave);
  bool ExisteConstraint(std::string_view psNomeChave);
  bool ExisteChaveEstrangeira(std::string_view psNomeChave);
  bool ExistePrimaryKey(std::string_view psTabela);
  bool ExisteIndice(std::string_view psNomeIndex, std::string_view psNomeTabela);
  bool ExisteIndice(std::string_view psNomeIndex);
  bool ExisteIndex(std::string_view psNomeIndex);
  bool ExistePackage(std::string_view psNomePackage);
  bool ExisteProcedure(std::string_view psNomeProcedure);
  bool ExisteFunction(std::string_view psNomeFunction);
  bool ExisteSequence(std::string_view psNomeSequence);
  // `psFiltro` is the caller's own SQL, beginning with AND.
  bool ExisteRegistro(std::string_view psNomeTabela, std::string_view psFiltro);
  bool ExisteNoBancoDados(std::string_view psSQL);

  DateTime ObterDataServidor();
  DateTime ObterDataHoraServidor();
  int ObterAnoServidor();
  int ObterMesServidor();
  int ObterDiaServidor();
  int ObterHoraServidor();
  int ObterMinutoServidor();
  // The number TO_CHAR(SYSDATE, psTipo) gives ("yyyy", "mm", "dd", "hh24", "mi", "ss").
  int ObterApartirData(std::string_view psTipo);

  std::int64_t ContarRegistros(std::string_view psTabela, std::string_view psFiltro);
  std::int64_t ContarRegistros(std::string_view psCampo, std::string_view psTabela,
                               std::string_view psFiltro);

  void CriarSequence(std::string_view psNomeSequence, double pdIncrementa);
  void AtualizarSequence(std::string_view psNomeSequence, double pdIncrementa);

  // ---- permissions ----

  // The routine code an executable's file name carries: characters 6 to 8
  // of a 12-character name, 6 to 9 of a 13-character one; 0 otherwise.
  static int CodigoRotinaDoNome(std::string_view nomeExecutavel);
  // The running routine: the code of the executable's name, else CodRotina().
  int RotinaCorrente() const;

  void CarregarPermissoes(const std::vector<int>& psCodigoRotina);
  void CarregarPermissoes(std::string_view psCodigoRotina);
  void CarregarPermissoes(int piCodigoRotina);
  bool TemPermissao(int iCodControle);
  bool TemPermissao(int iCodRotina, int iCodControle);
  bool SemPermissao(int iCodControle);
  bool SemPermissao(int iCodRotina, int iCodControle);
  bool TemPermissao(int iCodUsuario, int iCodRotina, int iCodControle);
  bool SemPermissao(int iCodUsuario, int iCodRotina, int iCodControle);
  bool TemPermissaoNaRotina(int iCodRotina);
  std::string DescricaoPermissao(int iCodControle);
  void ConsultarPermissao(db::Query& pQuery, int pCodControle, int pMatricula, int pCodRotina);
  void LimparPermissao() {
    fPermissoes.clear();
  }
  const std::map<std::pair<int, int>, TPermissaoCache>& PermissoesEmCache() const {
    return fPermissoes;
  }
  // Empty on success, else the error's text.
  std::string CriarPermissao(std::string_view psDescricao, int pnCodControle, int pnCodRotina);
  std::string RemoverPermissao(int pnCodRotina);

  std::string ObterPermissao131(int pnCodTabela, std::string_view psNomeCampo);
  std::string ObterScript_Permissao131_Banco(std::string_view pCampoCodBanco);
  std::string ObterScript_Permissao131_CentroCusto(std::string_view pCampoCodCentroCusto);
  std::string ObterScript_Permissao131_Cobranca(std::string_view pCampoCodCobranca);
  std::string ObterScript_Permissao131_Departamento(std::string_view pCampoCodDepartamento);
  std::string ObterScript_Permissao131_Diretorio(std::string_view pCampoCodDiretorio);
  std::string ObterScript_Permissao131_Filial(std::string_view pCampoCodFilial);
  std::string ObterScript_Permissao131_Fornecedor(std::string_view pCampoCodFornecedor);
  std::string ObterScript_Permissao131_GrupoContas(std::string_view pCampoCodGrupoContas);
  std::string ObterScript_Permissao131_Moeda(std::string_view pCampoCodMoeda);
  std::string ObterScript_Permissao131_Supervisor(std::string_view pCampoCodSupervisor);
  // Sorted by the code padded to two characters, without duplicates.
  const std::vector<std::string>& GetFiliaisPermitidas();

 private:
  using ChaveParametro = std::tuple<std::string, std::string, TTipoParametro>;

  // A typed lookup: the cached entry, or the database's answer, cached.
  const TParametroCache& ObterParametro(std::string_view psParametro, std::string_view psFilial,
                                        TTipoParametro tipo,
                                        const std::vector<std::string>& textosLogicos);
  void CarregarParametros(const std::vector<std::string>& nomes,
                          const std::optional<std::string>& filial);
  bool PermissaoIgual(int iCodRotina, int iCodControle, std::string_view sValor);
  bool PermissaoNoBanco(int iCodUsuario, int iCodRotina, int iCodControle);
  std::string ScriptPermissao131(TTabelaPermissao tabela, std::string_view pCampo);
  db::Value ValorSequenciaSqlite(std::string_view nome, bool proximo);
  // Runs a one-line test on the second session with bound names.
  bool ExisteComNomes(const std::string& texto,
                      const std::vector<std::pair<std::string, std::string>>& nomes);
  db::Value ConsultarDual(const std::string& expressao,
                          const std::vector<std::pair<std::string, std::string>>& nomes = {});
  std::string ArquivoNoSpool(std::string_view nome) const;

  db::Session& fSessao;
  std::vector<std::unique_ptr<db::Session>> fSessoes;  // made by ObterNovaSessaoOracle
  db::Session* fSegundaSessao = nullptr;
  TVXLinguas* fVXLinguasExterna = nullptr;
  std::unique_ptr<TVXLinguas> fVXLinguas;
  int fCodMatricula = 0;
  int fCodPerfil = 0;
  int fCodRotina = 0;
  std::string fDiretorioSpool;
  std::optional<std::string> fNomeExecutavel;

  std::map<ChaveParametro, TParametroCache> fParametros;
  std::map<std::pair<int, int>, TPermissaoCache> fPermissoes;
  std::map<int, std::string> fPermissoes131;
  std::optional<std::vector<std::string>> fFiliaisPermitidas;
  // SQLite: the last value each sequence gave this toolkit.
  std::map<std::string, double> fValoresSequencia;
};

}  // namespace vx::framework
