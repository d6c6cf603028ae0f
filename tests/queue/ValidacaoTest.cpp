// The rules for what an operator may store: configuration row, branch codes
// and saved filter.

#include "queue/ValidacaoFiltro.h"
#include "schema/ValidacaoConfiguracao.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace vx {
namespace {

struct Caso {
  const char* nome;
  std::function<void()> acao;
  // Naming only a part of the message lets the wording around it change without breaking the case.
  const char* trecho;  // nullptr: accepted; else a part of the one-line message
};

// Besides the expected part, a refusal must be one line: a line break in what() fails the case
// even when the part matches.
void Verificar(const Caso& caso) {
  SCOPED_TRACE(caso.nome);
  if (caso.trecho == nullptr) {
    EXPECT_NO_THROW(caso.acao());
    return;
  }
  try {
    caso.acao();
    ADD_FAILURE() << "accepted";
  } catch (const EEntradaInvalida& e) {
    const std::string mensagem = e.what();
    EXPECT_NE(mensagem.find(caso.trecho), std::string::npos) << mensagem;
    EXPECT_EQ(mensagem.find('\n'), std::string::npos) << mensagem;
  }
}

TEST(ValidacaoConfiguracao, AddressUserIntervalAndPassword) {
  const TValidacaoConfiguracao v;
  const std::string longa = "http://h/" + std::string(491, 'a');  // 500 characters
  const Caso casos[] = {
      {"https with port and path",
       [&] { v.EnderecoWebService("https://h.example:8443/20/index.soap?wsdl"); }, nullptr},
      {"http upper case", [&] { v.EnderecoWebService("HTTP://10.0.0.1/x"); }, nullptr},
      {"empty: AT&M's own", [&] { v.EnderecoWebService(""); }, nullptr},
      {"IPv6 host", [&] { v.EnderecoWebService("http://[::1]:8080/w"); }, nullptr},
      {"ftp", [&] { v.EnderecoWebService("ftp://h/x"); }, "not an http:// or https:// URL"},
      {"no scheme", [&] { v.EnderecoWebService("h.example/x"); }, "not an http:// or https:// URL"},
      {"no host", [&] { v.EnderecoWebService("http:///x"); }, "names no host"},
      {"only a port", [&] { v.EnderecoWebService("https://:443/x"); }, "names no host"},
      {"blank inside", [&] { v.EnderecoWebService("http://h/a b"); }, "blanks"},
      {"500 characters fit", [&] { v.EnderecoWebService(longa); }, nullptr},
      {"501 characters", [&] { v.EnderecoWebService(longa + "b"); }, "500 characters"},
      {"user of 100 characters", [&] { v.UsuarioWebService(std::string(100, 'u')); }, nullptr},
      {"user of 101", [&] { v.UsuarioWebService(std::string(101, 'u')); }, "user"},
      {"user with a tab", [&] { v.UsuarioWebService("a\tb"); }, "control characters"},
      {"interval 0", [&] { TValidacaoConfiguracao::IntervaloSincronismo("0"); }, nullptr},
      {"interval 999999", [&] { TValidacaoConfiguracao::IntervaloSincronismo("999999"); }, nullptr},
      {"interval 1000000", [&] { TValidacaoConfiguracao::IntervaloSincronismo("1000000"); },
       "0 to 999999"},
      {"interval -1", [&] { TValidacaoConfiguracao::IntervaloSincronismo("-1"); }, "whole number"},
      {"interval 1.5", [&] { TValidacaoConfiguracao::IntervaloSincronismo("1.5"); },
       "whole number"},
      {"interval empty", [&] { TValidacaoConfiguracao::IntervaloSincronismo(""); }, "whole number"},
      {"interval 2^32", [&] { TValidacaoConfiguracao::IntervaloSincronismo("4294967296"); },
       "0 to 999999"},
  };
  for (const auto& caso : casos) {
    Verificar(caso);
  }
  // Leading zeros are allowed and dropped: "0042" parses to the unsigned value 42.
  EXPECT_EQ(TValidacaoConfiguracao::IntervaloSincronismo("0042"), 42u);
}

TEST(ValidacaoConfiguracao, PasswordNeverInTheMessage) {
  const TValidacaoConfiguracao v;
  // "segredo-" plus 100 characters makes 108, long enough to be refused. The message must say
  // "password" but must never contain the marker, so the value itself is not echoed.
  const std::string senha = "segredo-" + std::string(100, 'x');
  try {
    v.SenhaWebService(senha);
    FAIL() << "accepted";
  } catch (const EEntradaInvalida& e) {
    EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos) << e.what();
    EXPECT_NE(std::string(e.what()).find("password"), std::string::npos) << e.what();
  }
  // An empty password is accepted, whereas an empty branch code is refused.
  EXPECT_NO_THROW(v.SenhaWebService(""));
}

TEST(ValidacaoConfiguracao, WidthsFromTheCatalogWin) {
  // An Oracle column in bytes: "çç" is 4 bytes of UTF-8.
  db::ColumnWidths larguras{{"USUARIOWEBSERVICE", {3, db::ColumnWidth::Unit::Bytes}}};
  // Catalog widths replace the default for the column they name. USUARIOWEBSERVICE becomes 3
  // bytes, so "çx" (2 + 1 bytes) fits and "çç" (4 bytes) does not. The default counts characters
  // and takes "çç" as 2.
  const TValidacaoConfiguracao v(larguras);
  EXPECT_NO_THROW(v.UsuarioWebService("çx"));
  EXPECT_THROW(v.UsuarioWebService("çç"), EEntradaInvalida);
  // The same text counted in characters fits.
  EXPECT_NO_THROW(TValidacaoConfiguracao().UsuarioWebService("çç"));
}

TEST(ValidacaoConfiguracao, BranchAndAtmCodes) {
  const TValidacaoConfiguracao v;
  // Branch codes take letters and digits up to 2 characters. The AT&M code takes a hyphen and a
  // blank inside, while a code made only of blanks counts as empty.
  const Caso casos[] = {
      {"two digits", [&] { v.CodFilial("12"); }, nullptr},
      {"letter", [&] { v.CodFilial("A"); }, nullptr},
      {"three characters", [&] { v.CodFilial("123"); }, "2 characters"},
      {"quote", [&] { v.CodFilial("1'"); }, "letters and digits"},
      {"comma", [&] { v.CodFilial("1,"); }, "letters and digits"},
      {"empty branch", [&] { v.CodFilial(""); }, "empty"},
      {"AT&M code", [&] { v.CodAtem("ATM-1 x"); }, nullptr},
      {"AT&M code blank", [&] { v.CodAtem("  "); }, "empty"},
      {"AT&M code 101", [&] { v.CodAtem(std::string(101, 'c')); }, "100 characters"},
  };
  for (const auto& caso : casos) {
    Verificar(caso);
  }
}

TEST(ValidacaoFiltro, CodeListsAsTheErpStoresThem) {
  using V = TValidacaoFiltro;
  // Each row pairs the operator's list with the id and description it is stored as. Blanks around
  // codes are dropped and a repeated code collapses to one. A single code becomes its own id,
  // several codes give the id MULTIPLOS with the codes joined by commas, and an empty list stores
  // an empty id and description.
  struct {
    V::Codigo tipo;
    const char* lista;
    const char* id;
    const char* descricao;
  } casos[] = {
      {V::Codigo::Filial, "1,2,5", "MULTIPLOS", "1,2,5"},
      {V::Codigo::Filial, " 1 , 2 ", "MULTIPLOS", "1,2"},
      {V::Codigo::Filial, "3", "3", "3"},
      {V::Codigo::Filial, "2,2", "2", "2"},
      {V::Codigo::Filial, "", "", ""},
      {V::Codigo::Veiculo, "101,102", "MULTIPLOS", "101,102"},
      {V::Codigo::Cfop, "5102", "5102", "5102"},
  };
  for (const auto& caso : casos) {
    SCOPED_TRACE(caso.lista);
    const auto escolha = V::Codigos(caso.tipo, caso.lista);
    EXPECT_EQ(escolha.id, caso.id);
    EXPECT_EQ(escolha.descricao, caso.descricao);
    // And back.
    const auto codigos = V::Escolhidos(caso.tipo, escolha.id, escolha.descricao);
    std::string juntos;
    for (const auto& c : codigos) {
      juntos += (juntos.empty() ? "" : ",") + c;
    }
    EXPECT_EQ(juntos, caso.descricao);
  }
  // The id 99 with an empty description yields an empty code list.
  EXPECT_TRUE(V::Escolhidos(V::Codigo::Filial, "99", "").empty());

  // "5102) OR (1=1" is refused with the digits-only message, not the 4-digit one, even though it
  // is also longer than 4.
  const Caso recusas[] = {
      {"branch of 3", [] { V::Codigos(V::Codigo::Filial, "1,123"); }, "2 characters"},
      {"quote in a branch", [] { V::Codigos(V::Codigo::Filial, "1,'2"); }, "letters and digits"},
      {"empty code", [] { V::Codigos(V::Codigo::Filial, "1,,2"); }, "empty code"},
      {"vehicle letters", [] { V::Codigos(V::Codigo::Veiculo, "10A"); }, "digits only"},
      {"CFOP of 3", [] { V::Codigos(V::Codigo::Cfop, "510"); }, "4 digits"},
      {"CFOP injection", [] { V::Codigos(V::Codigo::Cfop, "5102) OR (1=1"); }, "digits only"},
  };
  for (const auto& caso : recusas) {
    Verificar(caso);
  }
  // 34 codes of two digits and their commas: 101 characters.
  std::string longa;
  // i runs from 10 to 43, giving 34 codes: 68 digits plus 33 commas makes 101 characters. Every
  // code is a valid two-character branch, so only the column limit of 100 can be refused.
  for (int i = 10; i < 44; ++i) {
    longa += (longa.empty() ? "" : ",") + std::to_string(i);
  }
  Verificar({"longer than the column", [&] { V::Codigos(V::Codigo::Filial, longa); }, "100"});
}

TEST(ValidacaoFiltro, FlagsNumbersAndRanges) {
  using V = TValidacaoFiltro;
  // Flag takes s, Yes, N and no in any case and returns the upper-case S or N. Numero accepts 0 to
  // 9999999999 and returns a double.
  EXPECT_EQ(V::Flag("nfe", "s"), "S");
  EXPECT_EQ(V::Flag("nfe", "Yes"), "S");
  EXPECT_EQ(V::Flag("nfe", "N"), "N");
  EXPECT_EQ(V::Flag("nfe", "no"), "N");
  EXPECT_EQ(V::Numero("x", "9999999999"), 9999999999.0);
  EXPECT_EQ(V::Numero("x", "0"), 0.0);

  TAtemAverbacaoFiltroModel padrao;
  // Typed flags are folded to upper case, but a stored filter holding a lower-case "s" is refused,
  // so the model must already hold S or N. A fractional NumTransVenda is refused under the name
  // "transaction".
  const Caso casos[] = {
      {"flag X", [] { V::Flag("nfe", "X"); }, "nfe \"X\" must be S or N"},
      {"number with sign", [] { V::Numero("invoice-from", "-1"); }, "invoice-from"},
      {"eleven digits", [] { V::Numero("load-to", "10000000000"); }, "0 to 9999999999"},
      {"defaults", [&] { V::Filtro(padrao); }, nullptr},
      {"invoices out of order",
       [] {
         TAtemAverbacaoFiltroModel f;
         f.SetNumNotaInicial(30);
         f.SetNumNotaFinal(20);
         V::Filtro(f);
       },
       "invoice-from 30 is greater than invoice-to 20"},
      {"loads out of order",
       [] {
         TAtemAverbacaoFiltroModel f;
         f.SetNumCarInicial(5);
         f.SetNumCarFinal(4);
         V::Filtro(f);
       },
       "load-from 5"},
      {"lower-case flag stored",
       [] {
         TAtemAverbacaoFiltroModel f;
         f.SetFreteDespachoFob("s");
         V::Filtro(f);
       },
       "freight-fob"},
      {"MULTIPLOS without codes",
       [] {
         TAtemAverbacaoFiltroModel f;
         f.SetVeiculoId("MULTIPLOS");
         V::Filtro(f);
       },
       "names no codes"},
      {"MULTIPLOS with a bad code",
       [] {
         TAtemAverbacaoFiltroModel f;
         f.SetFilialId("MULTIPLOS");
         f.SetFilialDescricao("1,x'");
         V::Filtro(f);
       },
       "letters and digits"},
      {"branch 99 (every branch)",
       [] {
         TAtemAverbacaoFiltroModel f;
         // The branch id 99 with no description is accepted, while MULTIPLOS with no codes is
         // refused.
         f.SetFilialId("99");
         V::Filtro(f);
       },
       nullptr},
      {"fraction",
       [] {
         TAtemAverbacaoFiltroModel f;
         f.SetNumTransVenda(1.5);
         V::Filtro(f);
       },
       "transaction"},
  };
  for (const auto& caso : casos) {
    Verificar(caso);
  }
}

}  // namespace
}  // namespace vx
