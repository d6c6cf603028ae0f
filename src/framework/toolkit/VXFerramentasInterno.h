#pragma once

// Shared by the toolkit's files; not part of its interface.

#include "vxframework/db/Query.h"
#include "vxframework/db/Savepoint.h"
#include "vxframework/db/Session.h"

#include <string>
#include <utility>
#include <vector>

namespace vx::framework::detail {

// The toolkit's way with a transaction of its second session: it starts one
// when none is open, and Commit() commits the session, also a transaction
// an earlier call left open (the locks of BloquearRegistro go with the next
// allocation's commit). Left without Commit(), the destructor rolls the
// session back (an error there is swallowed, so the first error stays the
// one reported).
class TransacaoSegundaSessao {
 public:
  explicit TransacaoSegundaSessao(db::Session& sessao) : sessao_(sessao) {
    if (!sessao_.InTransaction()) {
      sessao_.StartTransaction();
    }
  }
  ~TransacaoSegundaSessao() {
    if (!terminada_) {
      try {
        sessao_.Rollback();
      } catch (...) {
        // The error that unwinds the stack is the one to report.
      }
    }
  }
  TransacaoSegundaSessao(const TransacaoSegundaSessao&) = delete;
  TransacaoSegundaSessao& operator=(const TransacaoSegundaSessao&) = delete;

  void Commit() {
    terminada_ = true;
    sessao_.Commit();
  }

 private:
  db::Session& sessao_;
  bool terminada_ = false;
};

using Nomes = std::vector<std::pair<std::string, std::string>>;

// A query with the lines and the named texts bound.
inline void Preparar(db::Query& query, const std::vector<std::string>& linhas,
                     const Nomes& nomes = {}) {
  for (const std::string& linha : linhas) {
    query.SQL().Add(linha);
  }
  for (const auto& [nome, valor] : nomes) {
    query.ParamByName(nome).SetAsString(valor);
  }
}

// Runs a step on a session of the toolkit. While a transaction is open
// there (the locks of BloquearRegistro), a failure on PostgreSQL would abort
// it, and every later statement would fail until the session ends it: the
// step then runs under a savepoint, so that it fails alone, as it does on
// the other engines. Every statement of the second session that may fail
// without ending its transaction goes through here.
template <class Passo>
void Guardado(db::Session& sessao, Passo&& passo) {
  if (!sessao.InTransaction() || !sessao.dialect().IsPostgreSql()) {
    passo();
    return;
  }
  db::Savepoint ponto(sessao);
  passo();
  ponto.Release();
}

// Opens a query / runs a statement through Guardado.
inline void Abrir(db::Query& query, db::Session& sessao) {
  Guardado(sessao, [&] { query.Open(); });
}
inline void Abrir(db::Query& query) {
  Abrir(query, query.session());
}
inline void Executar(db::Query& query) {
  Guardado(query.session(), [&] { query.ExecSQL(); });
}

}  // namespace vx::framework::detail
