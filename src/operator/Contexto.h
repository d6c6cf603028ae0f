#pragma once

#include "operator/Conexao.h"
#include "operator/Saida.h"
#include "vxframework/platform/LogFile.h"

#include <istream>
#include <memory>
#include <ostream>

namespace vx::operador {

// What every command works with: the spool folder, where its output goes,
// standard input (the password) and the database session, opened at its
// first use.
class TContexto {
 public:
  TContexto(Spool spool, TSaida& saida, std::ostream& err, std::istream& in,
            bool progressoNoTerminal)
      : fspool(std::move(spool)),
        fsaida(saida),
        ferr(err),
        fin(in),
        fprogresso(progressoNoTerminal) {}

  const Spool& spool() const { return fspool; }
  TSaida& saida() { return fsaida; }
  std::ostream& err() { return ferr; }
  std::istream& in() { return fin; }
  // Whether commands that walk many rows draw a progress bar on stderr.
  bool Progresso() const { return fprogresso; }

  // Throws EBancoInacessivel.
  TConexao& Conexao() {
    if (!fconexao) {
      fconexao = std::make_unique<TConexao>(fspool);
    }
    return *fconexao;
  }
  db::Session& Sessao() { return Conexao().Sessao(); }

 private:
  Spool fspool;
  TSaida& fsaida;
  std::ostream& ferr;
  std::istream& fin;
  bool fprogresso;
  std::unique_ptr<TConexao> fconexao;
};

}  // namespace vx::operador
