/*
 * Tests the repository of the single AT&M configuration row (ID 1) in VXINTEGRACAOATEMCONFIG. A
 * plain test pins the Oracle SQL lines of each Comando and checks that the other dialects differ
 * only in the clock expression of Sincronizar. The engine-parameterized tests cover creation,
 * Salvar, Atualizar and Sincronizar inside committed and rolled-back transactions, rows the model
 * cannot read, and broken schemas. Error messages are compared with a prefix plus the database's
 * own message, obtained by running the same statement lines through Causa.
 */
#include "schema/AtemConfiguracaoRepository.h"

#include "CatalogoTeste.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Dialect.h"
#include "vxframework/db/Query.h"
#include "vxframework/platform/Clock.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>

namespace vx {
namespace {

using Comando = TAtemConfiguracaoRepository::Comando;
using db::Dialect;

TEST(AtemConfiguracaoRepositoryOracle, ComandosSaoOsDoBancoDoErp) {
  struct Caso {
    Comando comando;
    std::vector<std::string> linhas;
  };
  // The INSERT and the UPDATEs use the literal 1 for ID and never bind the model's Id. The INSERT
  // names no ULTIMOSINCRONISMO column.
  const Caso casos[] = {
      {Comando::Buscar,
       {"SELECT ID", "      ,ENDERCOWEBSERVICE", "      ,USUARIOWEBSERVICE",
        "      ,SENHAWEBSERVICE", "      ,INTERVALOSINCRONISMO", "      ,ULTIMOSINCRONISMO",
        "  FROM VXINTEGRACAOATEMCONFIG", " WHERE ID = 1"}},
      {Comando::Salvar,
       {"INSERT INTO VXINTEGRACAOATEMCONFIG(ID", "   ,ENDERCOWEBSERVICE", "   ,USUARIOWEBSERVICE",
        "   ,SENHAWEBSERVICE", "   ,INTERVALOSINCRONISMO", "   ) ", " VALUES(1",
        "   ,:ENDERCOWEBSERVICE", "   ,:USUARIOWEBSERVICE", "   ,:SENHAWEBSERVICE",
        "   ,:INTERVALOSINCRONISMO", "   )"}},
      {Comando::Atualizar,
       {"UPDATE VXINTEGRACAOATEMCONFIG", "   SET ENDERCOWEBSERVICE = :ENDERCOWEBSERVICE",
        "      ,USUARIOWEBSERVICE = :USUARIOWEBSERVICE",
        "      ,SENHAWEBSERVICE = :SENHAWEBSERVICE",
        "      ,INTERVALOSINCRONISMO = :INTERVALOSINCRONISMO", " WHERE ID = 1"}},
      {Comando::Sincronizar,
       {"UPDATE VXINTEGRACAOATEMCONFIG", "   SET ULTIMOSINCRONISMO = SYSDATE", " WHERE ID = 1"}},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(static_cast<int>(caso.comando));
    EXPECT_EQ(TAtemConfiguracaoRepository::Linhas(caso.comando, Dialect(Dialect::Kind::Oracle)),
              caso.linhas);
  }
  // Elsewhere only the database's clock is spelled differently.
  EXPECT_EQ(TAtemConfiguracaoRepository::Linhas(Comando::Sincronizar,
                                                Dialect(Dialect::Kind::PostgreSql))[1],
            "   SET ULTIMOSINCRONISMO = LOCALTIMESTAMP(0)");
  EXPECT_EQ(
      TAtemConfiguracaoRepository::Linhas(Comando::Sincronizar, Dialect(Dialect::Kind::Sqlite))[1],
      "   SET ULTIMOSINCRONISMO = datetime('now','localtime')");
}

// The fixed last-sync date set here never reaches the table, since no INSERT or UPDATE line binds
// it.
TAtemConfiguracaoModel Config(std::uint32_t id, const std::string& endereco,
                              const std::string& usuario, const std::string& senha,
                              std::uint32_t intervalo) {
  TAtemConfiguracaoModel config;
  config.SetId(id);
  config.SetEnderecoWebService(endereco);
  config.SetUsuarioWebService(usuario);
  config.SetSenhaWebService(senha);
  config.SetIntervaloSincronismo(intervalo);
  config.SetUltimoSincronismo(DateTime{2021, 5, 6, 7, 8, 9, 0});
  return config;
}

class AtemConfiguracaoRepositoryTest : public test::EngineTest {
 protected:
  // Absolute gap to the system clock: the serial difference times 86400. For example, a gap of
  // 1/86400 gives 1 second.
  static double SegundosDeAgora(const DateTime& data) {
    return std::fabs(data.ToSerial() - Clock::System().Now().ToSerial()) * 86400.0;
  }

  // First text the query yields, or "<no row>" when it yields none.
  std::string Texto(const std::string& sql) {
    const auto textos = test::Textos(*session, sql);
    return textos.empty() ? "<no row>" : textos.front();
  }

  // The message of what `f` throws ("" when nothing).
  static std::string Erro(const std::function<void()>& f) {
    try {
      f();
    } catch (const std::exception& e) {
      return e.what();
    }
    return "";
  }

  // The message the database gives for a statement of the repository.
  std::string Causa(Comando comando) {
    // Buscar is only opened. Sincronizar runs without parameters. Salvar and Atualizar bind all
    // four values the statements name.
    return Erro([&] {
      db::Query query(*session);
      for (const auto& linha : TAtemConfiguracaoRepository::Linhas(comando, session->dialect())) {
        query.SQL().Add(linha);
      }
      if (comando == Comando::Buscar) {
        query.Open();
        return;
      }
      if (comando != Comando::Sincronizar) {
        query.ParamByName("ENDERCOWEBSERVICE").SetAsString("http://atm/wsdl");
        query.ParamByName("USUARIOWEBSERVICE").SetAsString("usuario");
        query.ParamByName("SENHAWEBSERVICE").SetAsString("senha");
        query.ParamByName("INTERVALOSINCRONISMO").SetAsInteger(5);
      }
      query.ExecSQL();
    });
  }
};

TEST_P(AtemConfiguracaoRepositoryTest, ConstrutorCriaTabelaEChave) {
  TAtemConfiguracaoRepository repositorio(*session);
  EXPECT_EQ(test::Tabelas(*session), std::vector<std::string>{"VXINTEGRACAOATEMCONFIG"});
  EXPECT_EQ(test::Indices(*session).count("VXINTEGRACAOATEMCONFIG_PK"), 1u);
  EXPECT_EQ(repositorio.Buscar(), nullptr);
}

// The argument's Id 7 comes back in the returned copy, but the stored row reads ID 1. The returned
// date is zero, while the stored one reads within 5 seconds of now.
TEST_P(AtemConfiguracaoRepositoryTest, SalvarGravaIdUmEDevolveCopiaDoArgumento) {
  TAtemConfiguracaoRepository repositorio(*session);
  const auto salvo =
      repositorio.Salvar(Config(7, "https://atm.example/wsdl", "usuário", "s3nh@", 15));

  ASSERT_NE(salvo, nullptr);
  EXPECT_EQ(salvo->Id(), 7u);
  EXPECT_EQ(salvo->EnderecoWebService(), "https://atm.example/wsdl");
  EXPECT_EQ(salvo->UsuarioWebService(), "usuário");
  EXPECT_EQ(salvo->SenhaWebService(), "s3nh@");
  EXPECT_EQ(salvo->IntervaloSincronismo(), 15u);
  EXPECT_TRUE(salvo->UltimoSincronismo().IsZero());

  EXPECT_EQ(Texto("SELECT COUNT(*) FROM VXINTEGRACAOATEMCONFIG"), "1");
  const auto lido = repositorio.Buscar();
  ASSERT_NE(lido, nullptr);
  EXPECT_EQ(lido->Id(), 1u);
  EXPECT_EQ(lido->EnderecoWebService(), "https://atm.example/wsdl");
  EXPECT_EQ(lido->UsuarioWebService(), "usuário");
  EXPECT_EQ(lido->SenhaWebService(), "s3nh@");
  EXPECT_EQ(lido->IntervaloSincronismo(), 15u);
  EXPECT_LT(SegundosDeAgora(lido->UltimoSincronismo()), 5.0);
}

TEST_P(AtemConfiguracaoRepositoryTest, SalvarDuasVezesEsbarraNaChave) {
  TAtemConfiguracaoRepository repositorio(*session);
  repositorio.Salvar(Config(1, "a", "b", "c", 1));
  const std::string causa = Causa(Comando::Salvar);
  ASSERT_FALSE(causa.empty());

  // The repeated insert hits the same key Causa hits. The first row's user "b" is left unchanged
  // below.
  EXPECT_EQ(Erro([&] { repositorio.Salvar(Config(1, "x", "y", "z", 2)); }),
            "TAtemConfiguracaoRepository.Salvar >> " + causa);
  EXPECT_EQ(Texto("SELECT USUARIOWEBSERVICE FROM VXINTEGRACAOATEMCONFIG"), "b");
}

TEST_P(AtemConfiguracaoRepositoryTest, AtualizarTrocaTextosEIntervalo) {
  TAtemConfiguracaoRepository repositorio(*session);
  repositorio.Salvar(Config(1, "http://velho", "velho", "velha", 10));
  Exec("UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = NULL");

  // The returned copy keeps the argument's Id 3. The empty user is stored as NULL and reads back
  // as "".
  const auto devolvido = repositorio.Atualizar(Config(3, "http://novo", "", "nova", 30));

  ASSERT_NE(devolvido, nullptr);
  EXPECT_EQ(devolvido->Id(), 3u);
  EXPECT_EQ(devolvido->EnderecoWebService(), "http://novo");
  EXPECT_EQ(devolvido->UsuarioWebService(), "");
  EXPECT_EQ(devolvido->IntervaloSincronismo(), 30u);
  EXPECT_TRUE(devolvido->UltimoSincronismo().IsZero());
  // An empty text is stored as NULL; a NULL date reads as the zero date.
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM VXINTEGRACAOATEMCONFIG WHERE USUARIOWEBSERVICE IS NULL"),
            "1");
  const auto lido = repositorio.Buscar();
  ASSERT_NE(lido, nullptr);
  EXPECT_EQ(lido->EnderecoWebService(), "http://novo");
  EXPECT_EQ(lido->UsuarioWebService(), "");
  EXPECT_EQ(lido->SenhaWebService(), "nova");
  EXPECT_EQ(lido->IntervaloSincronismo(), 30u);
  EXPECT_TRUE(lido->UltimoSincronismo().IsZero());
}

TEST_P(AtemConfiguracaoRepositoryTest, SemLinhaAtualizarESincronizarNaoFazemNada) {
  TAtemConfiguracaoRepository repositorio(*session);
  // Without a row, Atualizar still returns its argument and Sincronizar does not throw. Neither
  // one inserts a row.
  const auto devolvido = repositorio.Atualizar(Config(1, "http://x", "u", "s", 5));
  ASSERT_NE(devolvido, nullptr);
  EXPECT_EQ(devolvido->UsuarioWebService(), "u");
  EXPECT_NO_THROW(repositorio.Sincronizar());
  EXPECT_EQ(Texto("SELECT COUNT(*) FROM VXINTEGRACAOATEMCONFIG"), "0");
  EXPECT_EQ(repositorio.Buscar(), nullptr);
}

TEST_P(AtemConfiguracaoRepositoryTest, SincronizarGravaAHoraDoBancoSoQuandoConfirmado) {
  TAtemConfiguracaoRepository repositorio(*session);
  repositorio.Salvar(Config(1, "a", "b", "c", 1));
  Exec("UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = NULL");
  // PostgreSQL needs a typed TIMESTAMP literal; the other engines take the plain text.
  Exec(IsPostgreSql() ? "UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = "
                        "TIMESTAMP '2020-01-02 03:04:05'"
                      : "UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = "
                        "'2020-01-02 03:04:05'");
  const DateTime antiga{2020, 1, 2, 3, 4, 5, 0};

  // Inside the transaction the new time is visible. After Rollback the earlier fixed date comes
  // back.
  session->StartTransaction();
  repositorio.Sincronizar();
  EXPECT_LT(SegundosDeAgora(repositorio.Buscar()->UltimoSincronismo()), 5.0);
  session->Rollback();
  EXPECT_EQ(repositorio.Buscar()->UltimoSincronismo(), antiga);

  session->StartTransaction();
  repositorio.Sincronizar();
  session->Commit();
  const auto lido = repositorio.Buscar();
  EXPECT_LT(SegundosDeAgora(lido->UltimoSincronismo()), 5.0);
  // The clock expressions give whole seconds, so no milliseconds are stored.
  EXPECT_EQ(lido->UltimoSincronismo().millisecond, 0);
}

// A row whose values the model cannot hold counts as no row.
TEST_P(AtemConfiguracaoRepositoryTest, LinhaIlegivelDaNenhum) {
  struct Caso {
    std::string nome;
    std::string atualizacao;
    bool soSqlite;
  };
  const Caso casos[] = {
      {"negative interval", "UPDATE VXINTEGRACAOATEMCONFIG SET INTERVALOSINCRONISMO = -5", false},
      {"date that is no date", "UPDATE VXINTEGRACAOATEMCONFIG SET ULTIMOSINCRONISMO = 'ontem'",
       true},
  };
  TAtemConfiguracaoRepository repositorio(*session);
  for (const auto& caso : casos) {
    if (caso.soSqlite && !IsSqlite()) {
      continue;  // PostgreSQL refuses the value itself
    }
    SCOPED_TRACE(caso.nome);
    Exec("DELETE FROM VXINTEGRACAOATEMCONFIG");
    // Each case starts again from one readable row, so only its own update makes the row
    // unreadable.
    repositorio.Salvar(Config(1, "a", "b", "c", 1));
    ASSERT_NE(repositorio.Buscar(), nullptr);
    Exec(caso.atualizacao);
    EXPECT_EQ(repositorio.Buscar(), nullptr);
  }
}

// Each operation on a broken table: its prefix followed by the database's
// own message, or (Sincronizar) the database's message alone.
TEST_P(AtemConfiguracaoRepositoryTest, ErrosDoBancoComPrefixoDaOperacao) {
  struct Caso {
    std::string nome;
    std::string quebra;
    Comando comando;
    std::string prefixo;  // empty: the operation succeeds
  };
  const std::string semTabela = "DROP TABLE VXINTEGRACAOATEMCONFIG";
  const std::string semSenha = "ALTER TABLE VXINTEGRACAOATEMCONFIG DROP COLUMN SENHAWEBSERVICE";
  const std::string semData = "ALTER TABLE VXINTEGRACAOATEMCONFIG DROP COLUMN ULTIMOSINCRONISMO";
  const std::vector<Caso> casos = {
      {"no table", semTabela, Comando::Buscar, "Método TAtemConfiguracaoRepository.Buscar >> "},
      {"no table", semTabela, Comando::Salvar, "TAtemConfiguracaoRepository.Salvar >> "},
      {"no table", semTabela, Comando::Atualizar, "TAtemConfiguracaoRepository.Atualizar >> "},
      {"no table", semTabela, Comando::Sincronizar, "<raw>"},
      {"no password column", semSenha, Comando::Buscar,
       "Método TAtemConfiguracaoRepository.Buscar >> "},
      {"no password column", semSenha, Comando::Salvar, "TAtemConfiguracaoRepository.Salvar >> "},
      {"no password column", semSenha, Comando::Atualizar,
       "TAtemConfiguracaoRepository.Atualizar >> "},
      {"no password column", semSenha, Comando::Sincronizar, ""},
      {"no date column", semData, Comando::Salvar, ""},
      {"no date column", semData, Comando::Sincronizar, "<raw>"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.nome + " / " + std::to_string(static_cast<int>(caso.comando)));
    // The table is dropped before constructing, so the constructor recreates it and the case's
    // statement then breaks it.
    Exec("DROP TABLE IF EXISTS VXINTEGRACAOATEMCONFIG");
    TAtemConfiguracaoRepository repositorio(*session);
    Exec(caso.quebra);
    const std::string causa = caso.prefixo.empty() ? "" : Causa(caso.comando);
    if (!caso.prefixo.empty()) {
      ASSERT_FALSE(causa.empty());
    }
    const std::string erro = Erro([&] {
      switch (caso.comando) {
        case Comando::Buscar:
          repositorio.Buscar();
          break;
        case Comando::Salvar:
          repositorio.Salvar(Config(1, "http://atm/wsdl", "usuario", "senha", 5));
          break;
        case Comando::Atualizar:
          repositorio.Atualizar(Config(1, "http://atm/wsdl", "usuario", "senha", 5));
          break;
        case Comando::Sincronizar:
          repositorio.Sincronizar();
          break;
      }
    });
    // "<raw>" expects the cause alone; an empty prefix with an empty cause expects no error.
    EXPECT_EQ(erro, caso.prefixo == "<raw>" ? causa : caso.prefixo + causa);
  }
}

VX_INSTANTIATE_ENGINE_TESTS(AtemConfiguracaoRepositoryTest);

}  // namespace
}  // namespace vx
