// The report's outputs: the text file laid out from the text boxes'
// positions, and a PDF read back with pdftotext; rows from a table the test
// builds, sorted as the layout asks.

#include "RelatorioTeste.h"

#include "support/Arquivos.h"
#include "support/TestDatabase.h"
#include "vxframework/db/MemTable.h"
#include "vxframework/reports/MotorRelatorio.h"
#include "vxframework/services/VXDialogos.h"
#include "vxframework/services/VXLinguas.h"
#include "vxframework/toolkit/VXFerramentas.h"

#include <KReport3/KReportRenderObjects>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

namespace vx::test {
namespace {

using db::FieldType;
using db::Value;
using framework::TMotorRelatorio;

// Each test gets its own temporary spool folder and a tools object built on the engine's session.
// Fields are built in declaration order, so the dialogs object exists before the languages object
// that takes its address.
class SaidasRelatorioTest : public EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    if (HasFatalFailure()) {
      return;
    }
    // mkdtemp replaces the XXXXXX in place and returns null on failure, so the template must be a
    // writable array and not a literal.
    char pasta[] = "/tmp/vx-saidas-XXXXXX";
    ASSERT_NE(::mkdtemp(pasta), nullptr);
    pastaTemp = pasta;
    ferramentas = std::make_unique<framework::TVXFerramentas>(*session);
    ferramentas->SetDiretorioSpool(pastaTemp);
    ferramentas->SetVXLinguas(&linguas);
  }
  void TearDown() override {
    // The tools are released before the folder is removed and before the base fixture tears down
    // the session they were built on.
    ferramentas.reset();
    std::error_code ignorado;
    std::filesystem::remove_all(pastaTemp, ignorado);
    EngineTest::TearDown();
  }

  // Branch, document and value, out of order; the layout sorts by document.
  std::unique_ptr<TMotorRelatorio> Motor() {
    auto motor = std::make_unique<TMotorRelatorio>(
        Layout({{QStringLiteral("FILIAL"), 0.5, 0.2, 2.0},
                {QStringLiteral("DOC"), 3.0, 0.2, 3.0},
                {QStringLiteral("=ValorPorExtenso(1.5) + ' ' + UsuarioLogadoCodigo()"), 7.0, 0.2,
                 11.0}},
               {}, QStringLiteral("DOC")),
        *ferramentas);
    // The rows come in DOC order 300, 100, 200, so only the layout's sort on DOC can give 100,
    // 200, 300. With that sort, the branches follow as 1, 10, 2.
    motor->SetDados(db::MemTable({{"FILIAL", FieldType::String}, {"DOC", FieldType::Integer}},
                                 {{Value(std::string("2")), Value(std::int64_t{300})},
                                  {Value(std::string("1")), Value(std::int64_t{100})},
                                  {Value(std::string("10")), Value(std::int64_t{200})}}));
    return motor;
  }

  std::string pastaTemp;
  framework::TDialogosRoteiro dialogos;
  framework::TVXLinguas linguas{&dialogos};
  std::unique_ptr<framework::TVXFerramentas> ferramentas;
  TVigiaModal vigia;
};

TEST_P(SaidasRelatorioTest, TheTextFileHasOneLinePerRowWithTheColumnsInPlace) {
  ferramentas->SetCodMatricula(7);
  auto motor = Motor();
  const std::string arquivo = pastaTemp + "/relatorio.txt";
  ::setenv("ORVALIS_CODEPAGE", "UTF-8", 1);
  motor->GravarTexto(arquivo);
  ::unsetenv("ORVALIS_CODEPAGE");
  const std::string texto = Ler(arquivo);
  std::vector<std::string> linhas;
  std::istringstream leitura(texto);
  for (std::string linha; std::getline(leitura, linha);) {
    linhas.push_back(linha);
  }
  // ValorPorExtenso(1.5) spells the amount in words, and UsuarioLogadoCodigo() gives the code set
  // by SetCodMatricula, 7 here. The two are joined by the one blank of the layout's expression.
  const std::string extenso = "UM REAL E CINQUENTA CENTAVOS 7";
  ASSERT_EQ(linhas.size(), 3U) << texto;
  // The branch and document expected on each line after the ascending sort on DOC.
  const char* esperadas[][2] = {{"1", "100"}, {"10", "200"}, {"2", "300"}};
  // The first line's positions become the reference that every later line is compared with.
  std::size_t colunaDoc = std::string::npos;
  std::size_t colunaExtenso = std::string::npos;
  for (std::size_t i = 0; i < linhas.size(); ++i) {
    const std::string& linha = linhas[i];
    // The page's left margin is blank; the branch comes first.
    const std::size_t filial = linha.find_first_not_of(' ');
    ASSERT_NE(filial, std::string::npos);
    EXPECT_GT(filial, 0U) << linha;
    EXPECT_EQ(linha.compare(filial, std::string(esperadas[i][0]).size(), esperadas[i][0]), 0)
        << linha;
    const std::size_t doc = linha.find(esperadas[i][1]);
    const std::size_t ext = linha.find(extenso);
    ASSERT_NE(doc, std::string::npos) << linha;
    ASSERT_NE(ext, std::string::npos) << linha;
    EXPECT_LT(doc, ext);
    EXPECT_GT(doc, filial + std::string(esperadas[i][0]).size()) << "columns keep a gap: " << linha;
    if (i == 0) {
      colunaDoc = doc;
      colunaExtenso = ext;
    }
    // Every row puts its columns at the same place.
    EXPECT_EQ(doc, colunaDoc) << linha;
    EXPECT_EQ(ext, colunaExtenso) << linha;
  }
  // Any modal box the engine opened would have been closed and recorded by the watchdog, and none
  // is expected.
  EXPECT_TRUE(vigia.Fechados().isEmpty());
}

// A pre-render taken after writing a PDF must give the same text as one taken before, so writing
// an output leaves the engine ready to render again.
TEST_P(SaidasRelatorioTest, EveryOutputIsRenderedAfresh) {
  auto motor = Motor();
  const std::string primeiro = TMotorRelatorio::Texto(motor->PreRenderizar());
  motor->GravarPdf(pastaTemp + "/a.pdf");
  EXPECT_EQ(TMotorRelatorio::Texto(motor->PreRenderizar()), primeiro);
}

TEST_P(SaidasRelatorioTest, ThePdfHoldsTheRowsInTheirOrder) {
  ferramentas->SetCodMatricula(4);
  auto motor = Motor();
  const std::string pdf = pastaTemp + "/relatorio.pdf";
  motor->GravarPdf(pdf);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  // rfind from position 0 checks only the prefix, so the file must start with the PDF signature.
  EXPECT_EQ(Ler(pdf).rfind("%PDF-", 0), 0U);
  const std::string txt = pastaTemp + "/relatorio-pdf.txt";
  // This runs the pdftotext tool through the shell. The -layout option keeps the page's horizontal
  // arrangement, so offsets in the extracted text follow the page.
  ASSERT_EQ(std::system(("pdftotext -layout '" + pdf + "' '" + txt + "'").c_str()), 0);
  const std::string texto = Ler(txt);
  // The first offset of each document number gives the order in which the rows were printed.
  const std::size_t a = texto.find("100");
  const std::size_t b = texto.find("200");
  const std::size_t c = texto.find("300");
  ASSERT_NE(a, std::string::npos) << texto;
  ASSERT_NE(b, std::string::npos) << texto;
  ASSERT_NE(c, std::string::npos) << texto;
  EXPECT_LT(a, b);
  EXPECT_LT(b, c);
  EXPECT_NE(texto.find("UM REAL E CINQUENTA CENTAVOS 4"), std::string::npos) << texto;
}

// The constructor must throw ERelatorio both for XML that is not a report layout and for text that
// is not XML at all.
TEST_P(SaidasRelatorioTest, ALayoutThatIsNotOneIsRefused) {
  EXPECT_THROW(TMotorRelatorio(QStringLiteral("<kexireport><x/></kexireport>"), *ferramentas),
               framework::ERelatorio);
  EXPECT_THROW(TMotorRelatorio(QStringLiteral("not xml"), *ferramentas), framework::ERelatorio);
}

VX_INSTANTIATE_ENGINE_TESTS(SaidasRelatorioTest);

}  // namespace
}  // namespace vx::test
