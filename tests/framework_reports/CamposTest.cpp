// A layout's expressions reading the row being printed with Campo(nome): each
// detail row its own values (an amount in words among them), a column named
// in any letter case, NULL and unknown columns as undefined, on SQLite and
// PostgreSQL.

#include "RelatorioTeste.h"

#include "support/FerramentasFixture.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/MotorRelatorio.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace vx::test {
namespace {

using db::FieldType;
using db::Value;

class CamposRelatorioTest : public FerramentasFixture {
 protected:
  void SetUp() override {
    FerramentasFixture::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    ferramentas = NovasFerramentas(*session);
    ferramentas->SetCodMatricula(2);
  }

  std::vector<std::string> erros;
  TVigiaModal vigia;
};

TEST_P(CamposRelatorioTest, EachDetailRowReadsItsOwnColumns) {
  framework::TMotorRelatorio motor(
      Layout({{QStringLiteral("=Campo('VALOR') == null ? 'nulo' : Campo('VALOR') * 2")},
              {QStringLiteral("=Campo('nome') + '/' + Campo('Nome')")},
              {QStringLiteral("=typeof Campo('NADA')")},
              {QStringLiteral("=Campo('VALOR') == null ? '' : ValorPorExtenso(Campo('VALOR'))")}}),
      *ferramentas);
  motor.Funcoes().SetTratarErro([this](const std::string& erro) { erros.push_back(erro); });
  motor.SetDados(db::MemTable({{"NOME", FieldType::String}, {"VALOR", FieldType::Float}},
                              {{Value(std::string("Ana")), Value(1234.5)},
                               {Value(std::string("Bia")), Value()},
                               {Value(std::string("Caio")), Value(2.0)}}));
  // The four fields of each row, whatever the order the engine draws them in.
  const QStringList caixas = TextosDasCaixas(motor.PreRenderizar());
  ASSERT_EQ(caixas.size(), 12);
  std::vector<QStringList> linhas;
  for (int i = 0; i < caixas.size(); i += 4) {
    QStringList linha = caixas.mid(i, 4);
    linha.sort();
    linhas.push_back(linha);
  }
  std::vector<QStringList> esperadas = {
      {QStringLiteral("2469"), QStringLiteral("Ana/Ana"), QStringLiteral("undefined"),
       QStringLiteral("UM MIL, DUZENTOS E TRINTA E QUATRO REAIS E CINQUENTA CENTAVOS")},
      {QStringLiteral("nulo"), QStringLiteral("Bia/Bia"), QStringLiteral("undefined"), QString()},
      {QStringLiteral("4"), QStringLiteral("Caio/Caio"), QStringLiteral("undefined"),
       QStringLiteral("DOIS REAIS")},
  };
  for (auto& linha : esperadas) {
    linha.sort();
  }
  EXPECT_EQ(linhas, esperadas);
  EXPECT_TRUE(erros.empty()) << erros.front();
  EXPECT_TRUE(vigia.Fechados().isEmpty()) << vigia.Fechados().join(", ").toStdString();
}

}  // namespace

VX_INSTANTIATE_ENGINE_TESTS(CamposRelatorioTest);

}  // namespace vx::test
