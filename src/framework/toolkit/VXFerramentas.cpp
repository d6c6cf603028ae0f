// TVXFerramentas: the routine's context, the sessions and ExecutarSQL.

#include "vxframework/toolkit/VXFerramentas.h"

#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/db/SqliteFuncoes.h"
#include "vxframework/platform/Text.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentasInterno.h"
#include "vxframework/toolkit/VXFerramentasSql.h"

#include <fstream>
#include <stdexcept>

namespace vx::framework {
namespace ferramentas_sql {
namespace {

// A text between single quotes, a quote inside doubled.
std::string Aspas(std::string_view texto) {
  // For example, O'Brien becomes 'O''Brien'.
  std::string saida = "'";
  for (const char c : texto) {
    saida += c;
    if (c == '\'') {
      saida += '\'';
    }
  }
  return saida + "'";
}

}  // namespace

// With NomeInterno "Rot", Versao "1.0", matricula 42 and perfil 3, Oracle gets module "[Rot -
// 1.0]" with action "42" and, when asked, client info "3:42". PostgreSQL's second SET replaces the
// first, leaving "[Rot - 1.0] 42 3:42". Any other dialect gets no commands.
Linhas ComandosNovaSessao(const db::Dialect& dialect, const TIdentificacao& id,
                          bool identificarRotina) {
  const std::string modulo = "[" + id.NomeInterno + " - " + id.Versao + "]";
  const std::string matricula = std::to_string(id.CodMatricula);
  const std::string cliente = std::to_string(id.CodPerfil) + ":" + matricula;
  if (dialect.IsOracle()) {
    Linhas comandos = {"ALTER SESSION SET NLS_DATE_FORMAT='DD/MM/YYYY'  ",
                       "ALTER SESSION SET NLS_NUMERIC_CHARACTERS = '.,'  ",
                       "begin dbms_application_info.set_module(" + Aspas(modulo) + ", " +
                           Aspas(matricula) + "); end;"};
    if (identificarRotina) {
      comandos.push_back("begin DBMS_APPLICATION_INFO.set_client_info('" + cliente + "'); end;");
    }
    return comandos;
  }
  if (dialect.IsPostgreSql()) {
    const std::string nome = modulo + " " + matricula;
    Linhas comandos = {"SET application_name = " + Aspas(nome)};
    if (identificarRotina) {
      comandos.push_back("SET application_name = " + Aspas(nome + " " + cliente));
    }
    return comandos;
  }
  return {};
}

}  // namespace ferramentas_sql

// Only keeps the reference; nothing touches the database here.
TVXFerramentas::TVXFerramentas(db::Session& sessao) : fSessao(sessao) {}

TVXFerramentas::~TVXFerramentas() = default;

// Even setting the same code empties the caches.
void TVXFerramentas::SetCodMatricula(int codigo) {
  fCodMatricula = codigo;
  fPermissoes.clear();
  fPermissoes131.clear();
  fFiliaisPermitidas.reset();
}

void TVXFerramentas::SetDiretorioSpool(std::string_view diretorio) {
  fDiretorioSpool = std::string(diretorio);
  // An empty folder stays empty, so spool files get the bare name.
  if (!fDiretorioSpool.empty() && fDiretorioSpool.back() != '/') {
    fDiretorioSpool += '/';
  }
}

std::string TVXFerramentas::ArquivoNoSpool(std::string_view nome) const {
  return fDiretorioSpool + std::string(nome);
}

TVXLinguas& TVXFerramentas::VXLinguas() {
  if (fVXLinguasExterna) {
    return *fVXLinguasExterna;
  }
  // The log path is fixed from the spool folder at creation; a later SetDiretorioSpool does not
  // move it.
  if (!fVXLinguas) {
    fVXLinguas = std::make_unique<TVXLinguas>();
    fVXLinguas->SetNomeLogTermoDesconhecido(
        ArquivoNoSpool(TVXLinguas::kArquivoTermosDesconhecidos));
  }
  return *fVXLinguas;
}

std::string TVXFerramentas::NomeExecutavel() const {
  return fNomeExecutavel ? *fNomeExecutavel : InfoAplicacao().NomeExecutavel;
}

// The second session is owned in fSessoes. The pointer stays valid because the vector holds
// unique_ptrs, whose sessions do not move when it grows.
db::Session& TVXFerramentas::GetSegundaSessao() {
  if (!fSegundaSessao) {
    fSegundaSessao = &ObterNovaSessaoOracle(false);
  }
  return *fSegundaSessao;
}

// OpenSibling is outside the try, so its own exception passes unchanged. Setup failures become
// std::runtime_error with the same message, and the session is destroyed.
db::Session& TVXFerramentas::ObterNovaSessaoOracle(bool pIdenticarRotina) {
  // The connection's own error, with its message, when it fails.
  std::unique_ptr<db::Session> sessao = fSessao.OpenSibling();
  try {
    const TInfoAplicacao info = InfoAplicacao();
    const ferramentas_sql::TIdentificacao id{info.Titulo, info.VersaoExecutavel, fCodMatricula,
                                             fCodPerfil};
    for (const std::string& comando :
         ferramentas_sql::ComandosNovaSessao(sessao->dialect(), id, pIdenticarRotina)) {
      ExecutarSQL(*sessao, comando);
    }
    db::RegistrarFuncoesParamFilial(*sessao);
  } catch (const std::exception& e) {
    throw std::runtime_error(e.what());
  }
  // Kept only after setup succeeded.
  fSessoes.push_back(std::move(sessao));
  return *fSessoes.back();
}

void TVXFerramentas::ExecutarSQL(db::Session& sessao, std::string_view ASQL) {
  if (TrimBlanks(ASQL).empty()) {
    return;
  }
  try {
    db::Query query(sessao);
    query.SQL().Add(std::string(ASQL));
    detail::Executar(query);
  } catch (const std::exception& e) {
    // Truncated on each failure, so the file holds only the last failing text. The rethrow keeps
    // the message but not the exception's type.
    std::ofstream arquivo(ArquivoNoSpool("ERRO.SQL"), std::ios::binary | std::ios::trunc);
    arquivo << ASQL;  // best effort: the error below is what matters
    throw std::runtime_error(e.what());
  }
}

}  // namespace vx::framework
