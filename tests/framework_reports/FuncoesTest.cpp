// The report functions called by their bare names from a layout's field
// expressions and script in a real pre-render of the engine, on SQLite and
// PostgreSQL with the stand-in ERP's routine tables; failures go to the
// error handler, never to a modal box.

#include "RelatorioTeste.h"

#include "FerramentasRelatorioFixture.h"
#include "erp-sample/RoutineSchema.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/db/Query.h"
#include "vxframework/db/Session.h"
#include "vxframework/reports/FonteDadosMemTable.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"
#include "vxframework/utils/Extenso.h"

#include <KReport3/KReportRenderObjects>

#include <QDateTime>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace vx::test {
namespace {

using framework::TMotorRelatorio;

class FuncoesRelatorioTest : public FerramentasRelatorioFixture {
 protected:
  // A motor for `layout` with its error handler recording into `erros`.
  std::unique_ptr<TMotorRelatorio> Motor(const QString& layout) {
    // Failures are appended to erros instead of going to the default, which shows an error dialog
    // (see the last tests).
    auto motor = std::make_unique<TMotorRelatorio>(layout, *ferramentas);
    motor->Funcoes().SetTratarErro([this](const std::string& erro) { erros.push_back(erro); });
    return motor;
  }

  // The text of one field `expressao` pre-rendered over one row.
  QString Renderizar(const QString& expressao) {
    // The "=" prefix makes the text an expression. With one row there is one box, and an empty
    // string is returned if none was drawn.
    auto motor = Motor(Layout({{QStringLiteral("=") + expressao}}));
    motor->SetDados(UmaLinha());
    const QStringList textos = TextosDasCaixas(motor->PreRenderizar());
    EXPECT_EQ(textos.size(), 1) << expressao.toStdString();
    return textos.value(0);
  }

  static db::MemTable UmaLinha() {
    return db::MemTable({{"N", db::FieldType::Integer}}, {{db::Value(std::int64_t{1})}});
  }

  std::vector<std::string> erros;
  TVigiaModal vigia;
};

struct CasoFuncao {
  const char* expressao;
  const char* esperado;
};

// Each function through a field expression: user 2 logged in, routine 1402.
const CasoFuncao kCasos[] = {
    {"BuscaValor('VXFILIAL', 'RAZAOSOCIAL', \"CODIGO = '99'\")", "Todas as filiais"},
    {"BuscaValor('VXFILIAL', 'RAZAOSOCIAL', \"CODIGO = '77'\")", ""},
    {"BuscaValor('VXEMPR', 'NOME', '')", "Administrador"},
    {"BuscaMaiorValor('VXPRODUT', 'CODPROD', '')", "3"},
    {"BuscaMaiorValor('VXPRODUT', 'CODPROD', 'CODFORNEC = 1')", "3"},
    {"BuscaMaiorValor('VXPRODUT', 'DESCRICAO', 'CODFORNEC = 2')", "Farinha de trigo 5kg"},
    {"ClienteCampo('2', 'CLIENTE')", "Padaria Pão Quente"},
    {"FilialCampo('2', 'CIDADE')", "Campinas"},
    {"FilialRazaoSocial('10')", "Orvalis Distribuidora Recife"},
    {"FornecedorCampo('1', 'FORNECEDOR')", "Laticínios Serra Azul"},
    {"ProdutoCampo('3', 'DESCRICAO')", "Queijo minas 500g"},
    {"ParametroString('CON_DIRORVALIS', '')", "/var/lib/orvalis/"},
    {"ParametroString('CON_PERCJUROS', '2')", "3"},
    // A number prints with the decimal comma.
    {"ParametroDouble('CON_PERCJUROS', '  ')", "2,5"},
    {"ParametroDouble('CON_PERCJUROS', '2') * 2", "6"},
    {"(function (d) { return d.getFullYear() + '/' + (d.getMonth() + 1) + '/' + d.getDate(); })"
     "(ParametroData('CON_DTINICIOAVERBACAO', ' '))",
     "2024/3/1"},
    {"QueryPesquisa('SELECT NOME FROM VXEMPR WHERE MATRICULA = 3')", "João Estagiário"},
    {"QueryPesquisa('SELECT NOME FROM VXEMPR WHERE MATRICULA = 99')", ""},
    {"RotinaNome('530')", "Cadastro das permissões de rotinas"},
    {"RotinaNome(' 131 ')", "Cadastro das permissões de acesso a dados"},
    {"RotinaNome('')", "Emissão e impressão de pedidos de venda"},  // the running routine
    {"RotinaNome('9999')", ""},
    {"TemPermissao(1)", "true"},
    {"TemPermissao(2)", "false"},
    {"SemPermissao(2)", "true"},
    {"SemPermissao(1)", "false"},
    {"SemPermissao(3)", "true"},
    // The spelling the designer's declarations show.
    {"TemPermisao(1)", "true"},
    {"TemPermisao(2)", "false"},
    {"SemPermisao(2)", "true"},
    {"SemPermisao(1)", "false"},
    {"UsuarioLogadoCampo('CODFILIAL')", "1"},
    {"UsuarioLogadoCodigo()", "2"},
    {"UsuarioLogadoNome()", "Maria Vendedora"},
    {"ConsultaSQL('SELECT NOME FROM VXEMPR WHERE MATRICULA = 1')", "Administrador"},
};

// Every case runs in the same fixture, so erros gathers failures from all of them. The failure
// message, and with it erros.front(), is only built when erros is not empty.
TEST_P(FuncoesRelatorioTest, EachFunctionGivesItsValueInTheRenderedText) {
  for (const CasoFuncao& caso : kCasos) {
    EXPECT_EQ(Renderizar(QString::fromUtf8(caso.expressao)).toStdString(), caso.esperado)
        << caso.expressao;
  }
  EXPECT_TRUE(erros.empty()) << erros.front();
  EXPECT_TRUE(vigia.Fechados().isEmpty()) << vigia.Fechados().join(", ").toStdString();
}

// The blank branch reads the value stored for all branches: as text the raw "2.5", as a number
// "2,5". The cache holds it under "99" and not under the blank string, separately for text and
// number.
TEST_P(FuncoesRelatorioTest, ABlankBranchAsksForEveryBranch) {
  using framework::TTipoParametro;
  EXPECT_EQ(Renderizar(QStringLiteral("ParametroString('CON_PERCJUROS', '  ')")),
            QStringLiteral("2.5"));
  EXPECT_NE(ferramentas->ParametroEmCache("CON_PERCJUROS", "99", TTipoParametro::Texto), nullptr);
  EXPECT_EQ(ferramentas->ParametroEmCache("CON_PERCJUROS", "  ", TTipoParametro::Texto), nullptr);
  EXPECT_EQ(Renderizar(QStringLiteral("ParametroDouble('CON_PERCJUROS', ' ')")),
            QStringLiteral("2,5"));
  EXPECT_NE(ferramentas->ParametroEmCache("CON_PERCJUROS", "99", TTipoParametro::Numero), nullptr);
  EXPECT_EQ(ferramentas->ParametroEmCache("CON_PERCJUROS", " ", TTipoParametro::Numero), nullptr);
}

// The script named in the layout runs before the fields are evaluated. Its global var is set by
// calling a report function, and a field calls the script's function.
TEST_P(FuncoesRelatorioTest, TheFunctionsAreReachedByBareNamesFromTheScript) {
  auto motor = Motor(Layout({{QStringLiteral("=cabecalho()")}}, QStringLiteral("principal")));
  motor->DefinirScript(QStringLiteral("principal"),
                       QStringLiteral("var prefixo = FilialRazaoSocial('1');\n"
                                      "function cabecalho() {\n"
                                      "  return prefixo + ' / ' + UsuarioLogadoNome();\n"
                                      "}\n"));
  motor->SetDados(UmaLinha());
  EXPECT_EQ(TextosDasCaixas(motor->PreRenderizar()),
            QStringList{QStringLiteral("Orvalis Distribuidora Matriz / Maria Vendedora")});
  EXPECT_TRUE(erros.empty());
}

// Each code carries a quote and an OR clause. An empty field shows the whole text was compared as
// one code and matched no row.
TEST_P(FuncoesRelatorioTest, CodesAreBoundNotPastedIntoTheFilter) {
  const char* expressoes[] = {
      "ClienteCampo(\"1' OR '1' = '1\", 'CLIENTE')",
      "FilialCampo(\"x' OR CODIGO <> '\", 'RAZAOSOCIAL')",
      "FilialRazaoSocial(\"x' OR CODIGO <> '\")",
      "FornecedorCampo(\"1' OR '1' = '1\", 'FORNECEDOR')",
      "ProdutoCampo(\"1' OR '1' = '1\", 'DESCRICAO')",
  };
  for (const char* expressao : expressoes) {
    EXPECT_EQ(Renderizar(QString::fromUtf8(expressao)), QString()) << expressao;
  }
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// The version is global, so it is set back to empty at the end; a failed EXPECT does not stop the
// test before that line.
TEST_P(FuncoesRelatorioTest, TheApplicationsNameAndVersionAreOurExecutables) {
  framework::SetVersaoExecutavel("5.4.3.2");
  EXPECT_EQ(Renderizar(QStringLiteral("AplicativoVersao()")), QStringLiteral("5.4.3.2"));
  EXPECT_EQ(Renderizar(QStringLiteral("AplicativoNome()")).toStdString(),
            framework::InfoAplicacao().NomeExecutavel);
  EXPECT_EQ(Renderizar(QStringLiteral("AplicativoNome()")),
            QStringLiteral("test_framework_reports"));
  framework::SetVersaoExecutavel("");
}

// getTime gives the Date's milliseconds since the epoch, which must fall between the local clock
// readings taken before and after the render.
TEST_P(FuncoesRelatorioTest, TheServerClockIsReadAsADate) {
  const DateTime antes = ferramentas->ObterDataHoraServidor();
  const QString lido = Renderizar(QStringLiteral("DataHoraServidor().getTime()"));
  const DateTime depois = ferramentas->ObterDataHoraServidor();
  const auto ms = [](const DateTime& d) {
    return QDateTime(QDate(d.year, d.month, d.day), QTime(d.hour, d.minute, d.second))
        .toMSecsSinceEpoch();
  };
  bool numero = false;
  const qint64 valor = lido.toLongLong(&numero);
  ASSERT_TRUE(numero) << lido.toStdString();
  EXPECT_GE(valor, ms(antes));
  EXPECT_LE(valor, ms(depois));
}

TEST_P(FuncoesRelatorioTest, ValorPorExtensoTakesTheValueToFourDecimals) {
  EXPECT_EQ(Renderizar(QStringLiteral("ValorPorExtenso(1234.5)")).toStdString(),
            "UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA CENTAVOS");
  // 0.00495 is 0.0050 in four decimals, which rounds to one cent; taken to
  // cents directly it would be none.
  EXPECT_EQ(Renderizar(QStringLiteral("ValorPorExtenso(0.00495)")).toStdString(),
            framework::Extenso(0.01, "PT-BR", true, true));
  // Passed straight to Extenso, the two values give different words, so the first check shows the
  // function rounds before spelling.
  EXPECT_NE(framework::Extenso(0.00495, "PT-BR", true, true),
            framework::Extenso(0.01, "PT-BR", true, true));
}

// Cancel counts as No. Each loop clears the dialogs and queues one answer for a fresh motor, so
// exactly one question is shown per render.
TEST_P(FuncoesRelatorioTest, PerguntarAsksYesOrNoWithNoAsTheDefault) {
  const framework::TModalResult respostas[] = {framework::TModalResult::mrYes,
                                               framework::TModalResult::mrNo,
                                               framework::TModalResult::mrCancel};
  const char* esperadas[] = {"S", "N", "N"};
  for (std::size_t i = 0; i < std::size(respostas); ++i) {
    dialogos.Limpar();
    dialogos.Responder(respostas[i]);
    // Asked once, by the script; the field shows the answer.
    auto motor = Motor(Layout({{QStringLiteral("=resposta")}}, QStringLiteral("s")));
    motor->DefinirScript(QStringLiteral("s"),
                         QStringLiteral("var resposta = Perguntar('Imprimir os totais?');"));
    motor->SetDados(UmaLinha());
    EXPECT_EQ(TextosDasCaixas(motor->PreRenderizar()),
              QStringList{QString::fromLatin1(esperadas[i])});
    ASSERT_EQ(dialogos.Mostrados().size(), 1U);
    EXPECT_EQ(dialogos.Mostrados()[0].Texto, "Imprimir os totais?");
    EXPECT_EQ(dialogos.Mostrados()[0].BotaoPadrao, framework::TMsgDlgBtn::mbNo);
  }
}

// Each column is as wide as its longest text: "COD" gives 3, and the 30-character branch name sets
// R's width. Headings are padded on the right.
TEST_P(FuncoesRelatorioTest, ConsultaSQLDrawsATableOfSeveralColumnsOrRows) {
  const QString tabela = Renderizar(
      QStringLiteral("ConsultaSQL('SELECT CODIGO AS \"COD\", RAZAOSOCIAL AS \"R\" FROM VXFILIAL "
                     "WHERE CODIGO = \\'2\\'')"));
  // The lines the function ends with a carriage return print as lines.
  EXPECT_EQ(tabela.toStdString(),
            "┌───┬──────────────────────────────┐\n"
            "│COD│R                             │\n"
            "╞═══╪══════════════════════════════╡\n"
            "│2  │Orvalis Distribuidora Campinas│\n"
            "└───┴──────────────────────────────┘\n");
  const QString vazia = Renderizar(
      QStringLiteral("ConsultaSQL('SELECT NOME AS \"NOME\" FROM VXEMPR WHERE MATRICULA = 99')"));
  // With no rows the table keeps its heading and its separator and closes at once.
  EXPECT_EQ(vazia.toStdString(), "┌────┐\n│NOME│\n╞════╡\n└────┘\n");
}

// A failing field prints empty. The handler gets one message per render, ending with the count
// after a carriage return.
TEST_P(FuncoesRelatorioTest, FailuresGoToTheHandlerAndTheFieldIsEmpty) {
  struct Caso {
    const char* expressao;
    const char* erro;  // a part of the handler's message
  } casos[] = {
      {"BuscaValor('NAOEXISTE', 'X', '')", "BuscaValor: "},
      {"QueryPesquisa('SELECT FROM')", "QueryPesquisa: "},
      {"ParametroString('NAO_EXISTE', '')", "ParametroString: "},
      {"naoDefinida()", "ReferenceError"},
      {"RotinaNome('abc')", "RotinaNome: código de rotina inválido: abc"},
      // Not a currency value: no words, never the words of a wrapped number.
      {"ValorPorExtenso(0 / 0)", "ValorPorExtenso: valor sem extenso"},
      {"ValorPorExtenso(1 / 0)", "ValorPorExtenso: valor sem extenso"},
      {"ValorPorExtenso(-1 / 0)", "ValorPorExtenso: valor sem extenso"},
      {"ValorPorExtenso(1e300)", "ValorPorExtenso: valor sem extenso"},
      {"ValorPorExtenso(-1e15)", "ValorPorExtenso: valor sem extenso"},
      {"'sem fim", "SyntaxError"},
  };
  for (const Caso& caso : casos) {
    erros.clear();
    EXPECT_EQ(Renderizar(QString::fromUtf8(caso.expressao)), QString()) << caso.expressao;
    // The engine evaluates a field twice (once to measure it, once to draw
    // it): the failure is reported once, with its count.
    ASSERT_EQ(erros.size(), 1U) << caso.expressao;
    EXPECT_NE(erros.front().find(caso.erro), std::string::npos) << erros.front();
    EXPECT_NE(erros.front().find("\rOcorreu 2 vezes nesta impressão."), std::string::npos)
        << erros.front();
  }
  EXPECT_TRUE(vigia.Fechados().isEmpty()) << vigia.Fechados().join(", ").toStdString();
}

// A broken expression fails on every row: each distinct failure reaches the
// user once per render, with how often it happened, and a new render starts
// counting afresh.
TEST_P(FuncoesRelatorioTest, EachDistinctFailureIsReportedOncePerRenderWithItsCount) {
  // Two failing fields over 40 rows, each evaluated twice per row, so each failure counts 80.
  std::vector<std::vector<db::Value>> linhas;
  const int kLinhas = 40;
  for (int i = 1; i <= kLinhas; ++i) {
    linhas.push_back({db::Value(std::int64_t{i})});
  }
  auto motor = Motor(Layout({{QStringLiteral("=naoDefinida()")},
                             {QStringLiteral("=BuscaValor('NAOEXISTE', 'X', '')"), 0.5, 0.2, 9.0},
                             {QStringLiteral("=UsuarioLogadoCodigo()"), 10.0, 0.2, 5.0}}));
  motor->SetDados(db::MemTable({{"N", db::FieldType::Integer}}, linhas));
  const QStringList textos = TextosDasCaixas(motor->PreRenderizar());
  EXPECT_EQ(textos.count(QStringLiteral("2")), kLinhas) << "the sound field is on every row";
  ASSERT_EQ(erros.size(), 2U);
  const std::string vezes = "\rOcorreu " + std::to_string(2 * kLinhas) + " vezes nesta impressão.";
  // rfind(..., 0) == 0 checks that the message starts with the text. The messages are expected in
  // the order the fields appear in the layout.
  EXPECT_EQ(erros[0].rfind("ReferenceError", 0), 0U) << erros[0];
  EXPECT_EQ(erros[1].rfind("BuscaValor: ", 0), 0U) << erros[1];
  for (const std::string& erro : erros) {
    // Every message ends with the count suffix built above.
    EXPECT_EQ(erro.substr(erro.size() - vezes.size()), vezes) << erro;
  }

  erros.clear();
  motor->PreRenderizar();
  EXPECT_EQ(erros.size(), 2U) << "a new render reports again";
  // Outside a render a failure goes to the handler at once, without a count.
  erros.clear();
  // Called directly on the motor's functions, not from a render.
  EXPECT_EQ(motor->Funcoes().BuscaValor(QStringLiteral("NAOEXISTE"), QStringLiteral("X"), {}),
            QString());
  ASSERT_EQ(erros.size(), 1U);
  EXPECT_EQ(erros[0].find("vezes"), std::string::npos) << erros[0];
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// A script that fails to compile is reported once, and field expressions still render.
TEST_P(FuncoesRelatorioTest, AScriptThatDoesNotCompileIsReportedNotShown) {
  auto motor = Motor(Layout({{QStringLiteral("=UsuarioLogadoCodigo()")}}, QStringLiteral("s")));
  motor->DefinirScript(QStringLiteral("s"), QStringLiteral("function ( {"));
  motor->SetDados(UmaLinha());
  EXPECT_EQ(TextosDasCaixas(motor->PreRenderizar()), QStringList{QStringLiteral("2")});
  ASSERT_EQ(erros.size(), 1U);
  EXPECT_NE(erros.front().find("SyntaxError"), std::string::npos) << erros.front();
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// Without SetTratarErro, the failure becomes a dialog of error type that names the function.
TEST_P(FuncoesRelatorioTest, ByDefaultAFailureIsShownAsAnErrorDialog) {
  TMotorRelatorio motor(Layout({{QStringLiteral("=BuscaValor('NAOEXISTE', 'X', '')")}}),
                        *ferramentas);
  motor.SetDados(UmaLinha());
  motor.PreRenderizar();
  ASSERT_EQ(dialogos.Mostrados().size(), 1U);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, framework::TMsgDlgType::mtError);
  EXPECT_NE(dialogos.Mostrados()[0].Texto.find("BuscaValor"), std::string::npos);
}

// DaQuery copies the open query's rows: the source keeps its 4 rows after Close. The query is then
// reopened to feed the motor.
TEST_P(FuncoesRelatorioTest, AQuerysRowsFeedTheLayoutByColumnName) {
  db::Query query(*session);
  query.SQL().Add("SELECT CODIGO, RAZAOSOCIAL FROM VXFILIAL WHERE DTEXCLUSAO IS NULL");
  query.SQL().Add(" ORDER BY RAZAOSOCIAL");
  query.Open();
  std::unique_ptr<framework::TFonteDadosMemTable> fonte(
      framework::TFonteDadosMemTable::DaQuery(query));
  query.Close();
  ASSERT_EQ(fonte->recordCount(), 4);
  ASSERT_TRUE(fonte->open());
  // PostgreSQL names the columns in lower case: the layout's names still match.
  EXPECT_EQ(fonte->value(QStringLiteral("RazaoSocial")).toString(),
            QStringLiteral("Orvalis Distribuidora Campinas"));

  query.Open();
  // A field without "=" names a column. Each row prints its name followed by branch 2's UF, in the
  // query's order by RAZAOSOCIAL.
  auto motor = Motor(Layout({{QStringLiteral("RAZAOSOCIAL")},
                             {QStringLiteral("=FilialCampo('2', 'UF')"), 12.0, 0.2, 2.0}}));
  motor->SetDados(query.Result());
  const QStringList textos = TextosDasCaixas(motor->PreRenderizar());
  EXPECT_EQ(textos,
            (QStringList{"Orvalis Distribuidora Campinas", "SP", "Orvalis Distribuidora Matriz",
                         "SP", "Orvalis Distribuidora Recife", "SP", "Todas as filiais", "SP"}));
  EXPECT_TRUE(erros.empty());
}

VX_INSTANTIATE_ENGINE_TESTS(FuncoesRelatorioTest);

}  // namespace
}  // namespace vx::test
