// Every refusal of the shared validators in both of its renderings: the
// English one-line text the operator command prints, and the Portuguese model
// with its parameters that the routines translate and fill. The two name the
// same field and the same value; a password is in neither.

#include "queue/ValidacaoFiltro.h"
#include "schema/ValidacaoConfiguracao.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vx {
namespace {

// One refusal to provoke. acao must throw EEntradaInvalida, ingles must equal what() exactly and
// portugues must equal the filled Portuguese text exactly, so both are compared whole rather than
// as parts.
struct Caso {
  const char* nome;
  std::function<void()> acao;
  std::string ingles;
  std::string portugues;  // the model filled with its parameters
};

// The case fails if acao returns normally. An exception of any other type is not caught here, so
// it fails the test as an error rather than as a text mismatch.
void Verificar(const Caso& caso) {
  SCOPED_TRACE(caso.nome);
  try {
    caso.acao();
    ADD_FAILURE() << "accepted";
  } catch (const EEntradaInvalida& e) {
    EXPECT_EQ(std::string(e.what()), caso.ingles);
    EXPECT_EQ(e.Portugues(), caso.portugues);
    // Values go in as parameters, never into the model that the term lists
    // are keyed by.
    std::size_t marcas = 0;
    // Counts %s marks that do not overlap, because each search resumes two characters past the
    // last hit: "%s%s" counts 2. The model is also printed, so a wrong count shows which template
    // failed.
    for (std::size_t p = e.Modelo().find("%s"); p != std::string::npos;
         p = e.Modelo().find("%s", p + 2)) {
      ++marcas;
    }
    EXPECT_EQ(marcas, e.Parametros().size()) << e.Modelo();
  }
}

TEST(ValidacaoPortugues, ConfigurationAndBranchRefusals) {
  const TValidacaoConfiguracao v;
  // Widths as if read from the catalog: the user column counts 4 bytes and the password column 3
  // characters, so each limit can be reached with short text. The default v keeps the widths the
  // expected texts name, such as 500 for the address and 2 for the branch.
  const TValidacaoConfiguracao bytes({{"USUARIOWEBSERVICE", {4, db::ColumnWidth::Unit::Bytes}},
                                      {"SENHAWEBSERVICE", {3, db::ColumnWidth::Unit::Characters}}});
  const Caso casos[] = {
      {"blank in the address", [&] { v.EnderecoWebService("http://h/a b"); },
       "address must not contain blanks or control characters",
       "O endereço do serviço AT&M não pode conter espaços nem caracteres de controle."},
      {"not http", [&] { v.EnderecoWebService("ftp://h/x"); },
       "address \"ftp://h/x\" is not an http:// or https:// URL",
       "O endereço do serviço AT&M \"ftp://h/x\" não começa por http:// nem por https://."},
      {"no host", [&] { v.EnderecoWebService("http:///x"); }, "address \"http:///x\" names no host",
       "O endereço do serviço AT&M \"http:///x\" não indica o servidor."},
      {"address too long", [&] { v.EnderecoWebService("http://h/" + std::string(492, 'a')); },
       "address \"http://h/" + std::string(492, 'a') +
           "\" is longer than its column allows (500 characters)",
       "O endereço do serviço AT&M \"http://h/" + std::string(492, 'a') +
           "\" é maior do que a coluna permite (500 caracteres)."},
      {"user with a tab", [&] { v.UsuarioWebService("a\tb"); },
       "user must not contain control characters",
       "O usuário não pode conter caracteres de controle."},
      {"user longer than its column in bytes", [&] { bytes.UsuarioWebService("joão"); },
       "user \"joão\" is longer than its column allows (4 bytes)",
       "O usuário \"joão\" é maior do que a coluna permite (4 bytes)."},
      {"password with a line break", [&] { v.SenhaWebService("s3\nx"); },
       "password must not contain control characters",
       "A senha não pode conter caracteres de controle."},
      {"password too long, never shown", [&] { bytes.SenhaWebService("segredo"); },
       "password is longer than its column allows (3 characters)",
       "A senha é maior do que a coluna permite (3 caracteres)."},
      {"interval typed", [] { TValidacaoConfiguracao::IntervaloSincronismo("abc"); },
       "interval \"abc\" is not a whole number of minutes from 0 to 999999",
       "O intervalo \"abc\" não é um número inteiro de minutos de 0 a 999999."},
      {"interval as a number", [&] { v.IntervaloSincronismo(1000000U); },
       "interval 1000000 is not a whole number of minutes from 0 to 999999",
       "O intervalo 1000000 não é um número inteiro de minutos de 0 a 999999."},
      {"empty branch", [&] { v.CodFilial(""); }, "branch code is empty",
       "O código da filial está vazio."},
      {"branch with a quote", [&] { v.CodFilial("1'"); },
       "branch code \"1'\" must hold letters and digits only",
       "O código da filial \"1'\" deve ter apenas letras e dígitos."},
      {"branch too long", [&] { v.CodFilial("123"); },
       "branch code \"123\" is longer than its column allows (2 characters)",
       "O código da filial \"123\" é maior do que a coluna permite (2 caracteres)."},
      {"empty AT&M code", [&] { v.CodAtem("  "); }, "AT&M code is empty",
       "O código AT&M está vazio."},
      {"AT&M code with a tab", [&] { v.CodAtem("A\tB"); },
       "AT&M code must not contain control characters",
       "O código AT&M não pode conter caracteres de controle."},
      {"AT&M code too long", [&] { v.CodAtem(std::string(101, 'c')); },
       "AT&M code \"" + std::string(101, 'c') +
           "\" is longer than its column allows (100 characters)",
       "O código AT&M \"" + std::string(101, 'c') +
           "\" é maior do que a coluna permite (100 caracteres)."},
  };
  // Verificar reports only through non-fatal checks, so every case runs even after one fails, and
  // SCOPED_TRACE names the failing case.
  for (const Caso& caso : casos) {
    Verificar(caso);
  }
}

TEST(ValidacaoPortugues, FilterRefusals) {
  using V = TValidacaoFiltro;
  // Builds a default model, applies only the given change and validates it. Each stored-value
  // refusal below therefore comes from that one change, since the default model on its own is
  // accepted.
  const auto filtro = [](const std::function<void(TAtemAverbacaoFiltroModel&)>& mudar) {
    TAtemAverbacaoFiltroModel modelo;
    mudar(modelo);
    V::Filtro(modelo);
  };
  // 26 codes from 1000 to 1025 have four digits each, and 25 commas join them: 104 + 25 = 129.
  // Every code is a valid vehicle code on its own, so only the list length can be refused.
  std::string cem;
  for (int i = 0; i < 26; ++i) {
    cem += (cem.empty() ? "" : ",") + std::to_string(1000 + i);  // 129 characters
  }
  // Typed input (Codigos, Flag, Numero) and values already held in a model (through filtro) are
  // refused in different words. A stored flag names the mark "Frete FOB" in Portuguese and drops
  // the "(yes or no)" gloss that a typed flag carries.
  const Caso casos[] = {
      {"an empty branch in a list", [] { V::Codigos(V::Codigo::Filial, "1,,2"); },
       "branch list holds an empty code", "A lista de filiais tem um código vazio."},
      {"a branch with a blank", [] { V::Codigos(V::Codigo::Filial, "1 2"); },
       "branch code \"1 2\" must hold letters and digits only",
       "O código de filial \"1 2\" deve ter apenas letras e dígitos."},
      {"a branch of three", [] { V::Codigos(V::Codigo::Filial, "abc"); },
       "branch code \"abc\" is longer than 2 characters",
       "O código de filial \"abc\" tem mais de 2 caracteres."},
      {"a vehicle with a letter", [] { V::Codigos(V::Codigo::Veiculo, "12a"); },
       "vehicle code \"12a\" must hold digits only",
       "O código de veículo \"12a\" deve ter apenas dígitos."},
      {"a vehicle of eleven digits", [] { V::Codigos(V::Codigo::Veiculo, "12345678901"); },
       "vehicle code \"12345678901\" is longer than 10 digits",
       "O código de veículo \"12345678901\" tem mais de 10 dígitos."},
      {"a CFOP of three digits", [] { V::Codigos(V::Codigo::Cfop, "510"); },
       "CFOP code \"510\" must have 4 digits", "O código de CFOP \"510\" deve ter 4 dígitos."},
      {"a vehicle list too long", [&] { V::Codigos(V::Codigo::Veiculo, cem); },
       "vehicle list is longer than 100 characters",
       "A lista de veículos tem mais de 100 caracteres."},
      {"a flag", [] { V::Flag("cancelled", "talvez"); },
       "cancelled \"talvez\" must be S or N (yes or no)",
       "O valor \"talvez\" de cancelled deve ser S ou N (sim ou não)."},
      {"a number", [] { V::Numero("nota inicial", "12x"); },
       "nota inicial \"12x\" is not a whole number from 0 to 9999999999",
       "O valor \"12x\" de nota inicial não é um número inteiro de 0 a 9999999999."},
      {"a stored choice too long",
       [&] { filtro([&](auto& m) { m.SetFilialDescricao(std::string(101, '1')); }); },
       "branch choice is longer than 100 characters",
       "A escolha de filiais tem mais de 100 caracteres."},
      {"MULTIPLOS without codes",
       [&] {
         // The id MULTIPLOS says the codes are in the description. A description made of one blank
         // yields no code, so the choice is refused.
         filtro([](auto& m) {
           m.SetCfopId("MULTIPLOS");
           m.SetCfopDescricao(" ");
         });
       },
       "CFOP choice MULTIPLOS names no codes",
       "A escolha MULTIPLOS de CFOP não traz nenhum código."},
      {"a description with a control character",
       [&] {
         // A single-code choice whose description carries byte 0x01 is expected to be refused for
         // the control character.
         filtro([](auto& m) {
           m.SetVeiculoId("7");
           m.SetVeiculoDescricao("7\x01");
         });
       },
       "vehicle description must not contain control characters",
       "A descrição da escolha de veículos não pode conter caracteres de controle."},
      {"a stored flag", [&] { filtro([](auto& m) { m.SetFreteDespachoFob("X"); }); },
       "freight-fob \"X\" must be S or N",
       "A marca \"Frete FOB\" do filtro guarda \"X\", e deve ser S ou N."},
      {"a stored number", [&] { filtro([](auto& m) { m.SetNumCarFinal(1.5); }); },
       "load-to is not a whole number from 0 to 9999999999",
       "O carregamento final do filtro não é um número inteiro de 0 a 9999999999."},
      {"invoices out of order",
       [&] {
         // Both bounds are whole numbers in range, so the only fault left to report is their
         // order, 20 > 10. Both numbers appear in each rendering.
         filtro([](auto& m) {
           m.SetNumNotaInicial(20);
           m.SetNumNotaFinal(10);
         });
       },
       "invoice-from 20 is greater than invoice-to 10",
       "A nota inicial 20 é maior do que a nota final 10."},
      {"loads out of order",
       [&] {
         filtro([](auto& m) {
           m.SetNumCarInicial(9);
           m.SetNumCarFinal(3);
         });
       },
       "load-from 9 is greater than load-to 3",
       "O carregamento inicial 9 é maior do que o carregamento final 3."},
  };
  for (const Caso& caso : casos) {
    Verificar(caso);
  }
}

TEST(ValidacaoPortugues, TheOperatorCommandsOwnRefusalsStayAsTheyAre) {
  // Built from plain text with no model or parameters, the exception returns that same text from
  // both what() and Portugues(), untranslated.
  const EEntradaInvalida e("log list: --branch names no branch");
  EXPECT_EQ(std::string(e.what()), "log list: --branch names no branch");
  EXPECT_EQ(e.Portugues(), "log list: --branch names no branch");
}

TEST(MensagemTraduzivel, FillsTheMarksInOrderAndLeavesTheRest) {
  struct CasoModelo {
    std::string modelo;
    std::vector<std::string> parametros;
    std::string esperado;
  };
  // Marks are filled left to right. A surplus parameter is dropped, and a mark with no parameter
  // stays as %s. A parameter's own %s is not filled again, so substitution is a single pass over
  // the model.
  const CasoModelo casos[] = {
      {"A %s e %s.", {"um", "dois"}, "A um e dois."},
      {"Sem marcas.", {"sobra"}, "Sem marcas."},
      {"Falta %s e %s.", {"um"}, "Falta um e %s."},
      {"%s", {"%s literal"}, "%s literal"},
      {"", {}, ""},
  };
  for (const auto& caso : casos) {
    EXPECT_EQ(TMensagemTraduzivel(caso.modelo, caso.parametros).Portugues(), caso.esperado)
        << caso.modelo;
  }
}

}  // namespace
}  // namespace vx
