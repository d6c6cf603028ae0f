// With a log of many rows, the "not endorsed yet" conditions must reach the
// log through its NUMTRANSVENDA indexes, one look-up per document, never by
// reading the log whole. Checked on the engines' own plans.

#include "FilaTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vx::test {
namespace {

using Repo = TAtemAverbacaoEnvioRepository;

struct Acesso {
  int porIndice = 0;    // look-ups by NUMTRANSVENDA through one of the log's indexes
  int lidoInteiro = 0;  // the log (or one of its indexes) read whole
  std::string plano;
};

// PostgreSQL: every node on the log is an index scan with an Index Cond on
// NUMTRANSVENDA (a bitmap heap scan is judged by its bitmap index scan).
Acesso AcessoPostgres(const std::vector<std::string>& linhas) {
  Acesso a;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    a.plano += linhas[i] + "\n";
    const std::string& l = linhas[i];
    if (l.find(" on vxintegracaoatemlog") == std::string::npos) {
      continue;
    }
    if (l.find("Bitmap Heap Scan") != std::string::npos) {
      continue;
    }
    if (l.find("Index") == std::string::npos) {
      ++a.lidoInteiro;  // Seq Scan and the like
      continue;
    }
    bool condicao = false;
    for (std::size_t j = i + 1; j < linhas.size() && linhas[j].find("->") == std::string::npos;
         ++j) {
      if (linhas[j].find("Index Cond:") != std::string::npos &&
          linhas[j].find("numtransvenda") != std::string::npos) {
        condicao = true;
      }
    }
    ++(condicao ? a.porIndice : a.lidoInteiro);
  }
  return a;
}

// SQLite: "SEARCH <log> USING ... INDEX VXINTEGRACAOATEMLOG_IDX.. (NUMTRANSVENDA=?...)"
// is a look-up; "SCAN <log>" reads it whole.
Acesso AcessoSqlite(const std::vector<std::string>& linhas) {
  Acesso a;
  for (const std::string& l : linhas) {
    a.plano += l + "\n";
    const bool doLog = l.find("VXINTEGRACAOATEMLOG") != std::string::npos ||
                       l.starts_with("SEARCH L ") || l.starts_with("SCAN L");
    if (!doLog) {
      continue;
    }
    if (l.starts_with("SEARCH") && l.find("INDEX VXINTEGRACAOATEMLOG_IDX") != std::string::npos &&
        l.find("NUMTRANSVENDA=?") != std::string::npos) {
      ++a.porIndice;
    } else if (l.starts_with("SCAN")) {
      ++a.lidoInteiro;
    }
  }
  return a;
}

class PlanoIndiceTest : public FilaEngineTest {
 protected:
  void SetUp() override {
    FilaEngineTest::SetUp();
    // A long-lived log: many documents answered, a tenth of them refused.
    if (IsPostgreSql()) {
      Exec(
          "INSERT INTO VXINTEGRACAOATEMLOG (NUMTRANSVENDA, TIPOENVIO, CODERROATEM) "
          "SELECT g, CASE WHEN g % 3 = 0 THEN 'AVERBARCTE' ELSE 'AVERBARNFE' END, "
          "CASE WHEN g % 10 = 0 THEN '101' END FROM generate_series(100000, 299999) AS g");
    } else {
      Exec(
          "WITH RECURSIVE G(X) AS (SELECT 100000 UNION ALL SELECT X + 1 FROM G WHERE X < 299999) "
          "INSERT INTO VXINTEGRACAOATEMLOG (NUMTRANSVENDA, TIPOENVIO, CODERROATEM) "
          "SELECT X, CASE WHEN X % 3 = 0 THEN 'AVERBARCTE' ELSE 'AVERBARNFE' END, "
          "CASE WHEN X % 10 = 0 THEN '101' END FROM G");
    }
    for (int i = 1; i <= 40; ++i) {
      Doc d;
      d.trans = 299980 + i;
      d.saida = hoje.AddDays(-(i % 2));
      if (i % 5 == 0) {
        d.cancel = hoje;
        d.situacao = 101;
      }
      Inserir(d);
    }
    Exec("ANALYZE");
  }

  Acesso Plano(const Repo::Comando& comando) {
    db::Query q(*session);
    Repo::Comando explicado = comando;
    explicado.linhas.front() =
        (IsPostgreSql() ? "EXPLAIN " : "EXPLAIN QUERY PLAN ") + explicado.linhas.front();
    Repo::Aplicar(explicado, q);
    q.Open();
    std::vector<std::string> linhas;
    for (q.First(); !q.Eof(); q.Next()) {
      linhas.push_back(q.FieldByName(IsPostgreSql() ? "QUERY PLAN" : "detail").AsString());
    }
    return IsPostgreSql() ? AcessoPostgres(linhas) : AcessoSqlite(linhas);
  }

  static Repo::Comando ComandoDoCiclo(const db::Dialect& dialect) {
    TAtemAverbacaoFiltroModel filtro;
    filtro.SetSincronizar(true);
    return Repo::MontarListar(*Repo::Converter(filtro), dialect);
  }
};

TEST_P(PlanoIndiceTest, LogAlcancadoPorIndice) {
  const Acesso a = Plano(ComandoDoCiclo(session->dialect()));
  // One look-up in each of the four selects, none reading the log whole.
  EXPECT_GE(a.porIndice, 4) << a.plano;
  EXPECT_EQ(a.lidoInteiro, 0) << a.plano;
}

// The same check on the statement with the log conditions written as
// NOT IN (SELECT ...), the form these engines cannot turn into look-ups:
// the check tells the difference.
TEST_P(PlanoIndiceTest, NotInLeriaOLogInteiro) {
  Repo::Comando comando = ComandoDoCiclo(session->dialect());
  int trocadas = 0;
  for (std::string& linha : comando.linhas) {
    if (linha.find("NOT EXISTS") != std::string::npos) {
      const bool canceladas = linha.find("TIPOENVIO") != std::string::npos;
      linha =
          "   AND S.NUMTRANSVENDA NOT IN (SELECT NUMTRANSVENDA FROM VXINTEGRACAOATEMLOG WHERE "
          "CODERROATEM IS NULL" +
          std::string(canceladas
                          ? " AND TIPOENVIO IN ('AVERBARNFECANCELADA', 'AVERBARCTECANCELADO')"
                          : "") +
          ")";
      ++trocadas;
    }
  }
  ASSERT_EQ(trocadas, 4);
  const Acesso a = Plano(comando);
  EXPECT_GT(a.lidoInteiro, 0) << a.plano;
}

// The answer is the same as without the indexes' help: a refused document is
// offered, an endorsed one is not.
TEST_P(PlanoIndiceTest, ResultadoComLogGrande) {
  TAtemAverbacaoFiltroModel filtro;
  filtro.SetSincronizar(true);
  const auto listados = Listados(filtro);
  ConferirMesmoDia();
  // 299981..299999 are in the log: accepted unless the number ends in 0.
  std::set<std::string> esperados;
  for (int i = 1; i <= 40; ++i) {
    const int trans = 299980 + i;
    const bool cancelada = i % 5 == 0;
    const bool aceito = trans <= 299999 && trans % 10 != 0;
    // An accepted AVERBARNFE/AVERBARCTE leaves out only the issued selects.
    if (cancelada || !aceito) {
      esperados.insert(std::to_string(trans) + (cancelada ? ":S" : ":N"));
    }
  }
  EXPECT_EQ(listados, esperados);
}

VX_INSTANTIATE_ENGINE_TESTS(PlanoIndiceTest);

}  // namespace
}  // namespace vx::test
