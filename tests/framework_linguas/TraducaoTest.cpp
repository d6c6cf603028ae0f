// Lookup of texts in the term list, the unknown-term log, the properties and
// the loading of the list.

#include "LinguasTeste.h"

#include <ostream>
#include <stdexcept>

namespace vx::framework::teste {
namespace {

// One Spanish lookup case: the input, the expected answer and whether the unknown-term log must
// have lines afterwards.
struct CasoTraducao {
  std::string texto;
  std::string esperado;
  bool registrado;  // written to the unknown-term log
};

void PrintTo(const CasoTraducao& caso, std::ostream* saida) {
  *saida << '"' << caso.texto << '"';
}

class TraducaoTest : public LinguasTeste, public ::testing::WithParamInterface<CasoTraducao> {};

// Checking that no dialog appears shows that a lookup never warns, whether or not the term is
// found.
TEST_P(TraducaoTest, TraduzOuMarcaODesconhecido) {
  Espanhol();
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma(GetParam().texto), GetParam().esperado);
  EXPECT_EQ(!LinhasLog().empty(), GetParam().registrado);
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// Every input goes through GereTermoPesquisa first, so '#', '&', a trailing colon, letter case and
// the three forms of line break all reach the same key; unknown texts keep their blanks inside the
// '#' marks and still get "^m" turned into a carriage return.
INSTANTIATE_TEST_SUITE_P(
    Casos, TraducaoTest,
    ::testing::Values(CasoTraducao{"Salvar", "Guardar", false},
                      // Blanks around the text survive, the colon does not.
                      CasoTraducao{"  Salvar:  ", "  Guardar  ", false},
                      // Only blanks count at the start; the rest that trimming
                      // takes away comes back as blanks at the end.
                      CasoTraducao{"\r\nSalvar", "Guardar  ", false},
                      CasoTraducao{" \r\n Salvar", " Guardar   ", false},
                      CasoTraducao{"\tSalvar\r\n", "Guardar   ", false},
                      CasoTraducao{"  Salvar\r\n", "  Guardar  ", false},
                      CasoTraducao{"#Salvar#", "Guardar", false},
                      CasoTraducao{"&Salvar", "Guardar", false},
                      // Keys of the list compare without regard to letter case.
                      CasoTraducao{"Cancelar", "Cancelar MX", false},
                      CasoTraducao{"Linha um\r\nLinha dois", "Línea uno\rLínea dos", false},
                      CasoTraducao{"Linha um\nLinha dois", "Línea uno\rLínea dos", false},
                      CasoTraducao{"Linha um^MLinha dois", "Línea uno\rLínea dos", false},
                      // Digits and punctuation only: unchanged, never logged.
                      CasoTraducao{"12/05", "12/05", false}, CasoTraducao{"---", "---", false},
                      CasoTraducao{"   ", "   ", false}, CasoTraducao{"", "", false},
                      CasoTraducao{"Desconhecido", "#Desconhecido#", true},
                      CasoTraducao{" Desconhecido ", "# Desconhecido #", true},
                      CasoTraducao{"Fim^mde linha", "#Fim\rde linha#", true},
                      // The comment and the English line of an entry are not Spanish.
                      CasoTraducao{"comentario", "#comentario#", true}));

// Each unknown text adds three lines ready to be completed and pasted into the list: "?=" with the
// search key, "PT-BR=" with the text trimmed of blanks but keeping its colon, and an empty
// "ES-MX=".
TEST_F(LinguasTeste, LogDeTraducaoPreparaAEntradaDaLista) {
  Espanhol();
  linguas->ObtenhaTextoNoIdioma("  Nome do cliente:  ");
  linguas->ObtenhaTextoNoIdioma("Ação");
  EXPECT_EQ(LinhasLog(), (std::vector<std::string>{"?=NOMEDOCLIENTE", "PT-BR=Nome do cliente:",
                                                   "ES-MX=", "?=AÇÃO", "PT-BR=Ação", "ES-MX="}));
}

// In debug mode each unknown text makes one line: the clock's time, the language, a fixed
// bracketed name, two blanks and the trimmed text; moving the clock 60 seconds shows the stamp is
// read per line (09:05:07, then 09:06:07).
TEST_F(LinguasTeste, LogDeDepuracaoUmaLinhaDatadaPorTexto) {
  Espanhol();
  linguas->SetLogMode(TLogMode::lmDebugMode);
  linguas->ObtenhaTextoNoIdioma(" Desconhecido ");
  relogio.AdvanceSeconds(60);
  linguas->ObtenhaTextoNoIdioma("Outro");
  EXPECT_EQ(LinhasLog(), (std::vector<std::string>{
                             "[15/03/2024 09:05:07] [ES-MX] [test_framework_linguas]  Desconhecido",
                             "[15/03/2024 09:06:07] [ES-MX] [test_framework_linguas]  Outro"}));
}

TEST_F(LinguasTeste, TextoDeVariasLinhasFicaEmSuasLinhasNoLog) {
  Espanhol();
  // Both the key and the Portuguese line store the breaks as "^M", so the whole entry keeps to
  // three lines.
  linguas->ObtenhaTextoNoIdioma("Primeira\nSegunda\r\nTerceira");
  // The logged key is the one the lookup used, so the completed entry is found.
  EXPECT_EQ(LinhasLog(), (std::vector<std::string>{"?=PRIMEIRA^MSEGUNDA^MTERCEIRA",
                                                   "PT-BR=Primeira^MSegunda^MTerceira", "ES-MX="}));
  EscreverLista({"?=PRIMEIRA^MSEGUNDA^MTERCEIRA", "ES-MX=Primera^MSegunda^MTercera"});
  // Clearing and then restoring the folder forces a reload, because setting the same folder again
  // does not reread the list.
  linguas->SetDiretorioListas("");
  linguas->SetDiretorioListas(pasta.string());
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Primeira\nSegunda\r\nTerceira"),
            "Primera\rSegunda\rTercera");
  dialogos.Limpar();
  linguas->SetLogMode(TLogMode::lmDebugMode);
  // The debug line also writes the break as "^M", and the stamp is still 09:05:07 because this
  // test never moves the clock.
  linguas->ObtenhaTextoNoIdioma("Um\nDois");
  EXPECT_EQ(LinhasLog().back(), "[15/03/2024 09:05:07] [ES-MX] [test_framework_linguas]  Um^MDois");
}

TEST_F(LinguasTeste, LogNovoNoCodePageEExistenteMantemSuaMarca) {
  // The guard's destructor puts the environment variable back when the test ends.
  VariavelAmbiente codePage("ORVALIS_CODEPAGE", "CP1252");
  Espanhol();
  linguas->ObtenhaTextoNoIdioma("Ação");
  // A log that does not yet exist is written in the single-byte code page named by
  // ORVALIS_CODEPAGE, with CR LF endings, and its key has the accented letters upper-cased.
  EXPECT_EQ(Bytes(ArquivoLog()), "?=A\xC7\xC3O\r\nPT-BR=A\xE7\xE3o\r\nES-MX=\r\n");

  // A file with a byte-order mark keeps it, and a last line without a line
  // break is ended before the entry.
  std::filesystem::remove(ArquivoLog());
  {
    std::ofstream saida(ArquivoLog(), std::ios::binary);
    // A log starting with the UTF-8 byte-order mark whose last line has no line break.
    saida << "\xEF\xBB\xBF?=X";
  }
  linguas->ObtenhaTextoNoIdioma("Ação");
  // The entry follows the mark and is written in UTF-8, and a CR LF is added first to end the old
  // "?=X" line.
  EXPECT_EQ(Bytes(ArquivoLog()),
            "\xEF\xBB\xBF?=X\r\n?=A\xC3\x87\xC3\x83O\r\nPT-BR=A\xC3\xA7\xC3\xA3o\r\nES-MX=\r\n");
}

// Removing the folder after the name was accepted makes the later open fail, yet the lookup still
// answers, the folder is not recreated and no dialog appears.
TEST_F(LinguasTeste, LogQueNaoAbrePerdeAEntradaEmSilencio) {
  Espanhol();
  std::filesystem::create_directory(pasta / "log");
  linguas->SetNomeLogTermoDesconhecido((pasta / "log" / "termos.txt").string());
  std::filesystem::remove_all(pasta / "log");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Desconhecido"), "#Desconhecido#");
  EXPECT_FALSE(std::filesystem::exists(pasta / "log"));
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

TEST_F(LinguasTeste, SemNomeDeLogNadaEEscrito) {
  Espanhol();
  // An empty name is accepted as it is and turns logging off, while the unknown text is still
  // marked.
  linguas->SetNomeLogTermoDesconhecido("");
  EXPECT_EQ(linguas->NomeLogTermoDesconhecido(), "");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Desconhecido"), "#Desconhecido#");
  EXPECT_FALSE(std::filesystem::exists(ArquivoLog()));
}

// A name in a missing folder is refused: the previous name stays, and one warning in Portuguese
// gives the folder with a trailing '/' right after the colon.
TEST_F(LinguasTeste, NomeDeLogEmPastaInexistenteAvisaEMantemOAnterior) {
  Espanhol();
  const std::string invalido = (pasta / "nao" / "existe" / "termos.txt").string();
  linguas->SetNomeLogTermoDesconhecido(invalido);
  EXPECT_EQ(linguas->NomeLogTermoDesconhecido(), ArquivoLog().string());
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  const TDialogo& aviso = dialogos.Mostrados()[0];
  EXPECT_EQ(aviso.Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(aviso.Titulo, "Atenção");
  EXPECT_EQ(aviso.Texto,
            "O nome ou diretório do arquivo para log dos termos desconhecidos é inválido:" +
                (pasta / "nao" / "existe").string() + "/");
  ASSERT_EQ(aviso.Botoes.size(), 1u);
  EXPECT_EQ(aviso.Botoes[0].Caption, "&OK");
}

// In the default PT-BR the component answers without any list: marks become carriage returns and
// unknown texts come back unmarked. The list stays empty with no language, and no log or dialog
// appears, with or without a folder.
TEST_F(LinguasTeste, PortuguesNaoAbreArquivoQualquerQueSejaAPasta) {
  for (const std::string& diretorio : {pasta.string(), std::string()}) {
    // A fresh component on each pass, so the first folder cannot leave anything loaded for the
    // second.
    TVXLinguas componente(&dialogos, relogio);
    componente.SetDiretorioListas(diretorio);
    componente.SetNomeLogTermoDesconhecido(ArquivoLog().string());
    EXPECT_EQ(componente.ObtenhaTextoNoIdioma("Salvar^Magora"), "Salvar\ragora");
    EXPECT_EQ(componente.ObtenhaTextoNoIdioma("Desconhecido"), "Desconhecido");
    EXPECT_EQ(componente.ListaTermos().Count(), 0u);
    EXPECT_EQ(componente.ListaTermos().Idioma(), "");
  }
  EXPECT_FALSE(std::filesystem::exists(ArquivoLog()));
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// While disabled, only line marks are turned into carriage returns and nothing is logged; after
// enabling again, lookups translate once more.
TEST_F(LinguasTeste, DesabilitadoNaoTraduz) {
  Espanhol();
  linguas->SetEnabled(false);
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Salvar^mja"), "Salvar\rja");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Desconhecido"), "Desconhecido");
  EXPECT_TRUE(LinhasLog().empty());
  linguas->SetEnabled(true);
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Salvar"), "Guardar");
}

TEST_F(LinguasTeste, TrocaDeIdiomaOuPastaRecarregaALista) {
  Espanhol();
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Nome"), "Nombre");
  // SetIdioma stores the code upper-cased, so "en" reads back as "EN".
  linguas->SetIdioma("en");
  EXPECT_EQ(linguas->Idioma(), "EN");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Nome"), "Name");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Salvar"), "Save");

  // The same language and folder again do not reload.
  EscreverLista({"?=NOME", "EN=Label"});
  // "EN" after "en" counts as the same language and a trailing '/' as the same folder, so the old
  // list stays loaded; "/." compares as a new folder, so the rewritten list is read.
  linguas->SetIdioma("EN");
  linguas->SetDiretorioListas(pasta.string() + "/");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Nome"), "Name");
  // A new folder does.
  linguas->SetDiretorioListas(pasta.string() + "/.");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Nome"), "Label");
}

// Keys that differ only in case are both kept (Count is 2), and which translation the lookup
// returns is left open.
TEST_F(LinguasTeste, ChaveRepetidaDevolveUmaDasTraducoes) {
  EscreverLista({"?=SALVAR", "ES-MX=Guardar", "?=salvar", "ES-MX=Grabar"});
  Espanhol();
  const std::string traducao = linguas->ObtenhaTextoNoIdioma("Salvar");
  EXPECT_TRUE(traducao == "Guardar" || traducao == "Grabar") << traducao;
  EXPECT_EQ(linguas->ListaTermos().Count(), 2u);
}

// A list without a byte-order mark is read in the code page from ORVALIS_CODEPAGE, so its
// single-byte accented letters match the UTF-8 text looked up.
TEST_F(LinguasTeste, ListaSemMarcaNoCodePageDoProcesso) {
  VariavelAmbiente codePage("ORVALIS_CODEPAGE", "CP1252");
  {
    std::ofstream saida(pasta / "orvalis-todos.lng", std::ios::binary);
    saida << "?=A\xC7\xC3O\r\nES-MX=Acci\xF3n\r\n";
  }
  Espanhol();
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Ação"), "Acción");
}

// A missing list file raises no dialog; every lookup is unknown and logged as one three-line
// entry.
TEST_F(LinguasTeste, ListaQueNaoAbreDeixaTodosDesconhecidos) {
  std::filesystem::remove(pasta / "orvalis-todos.lng");
  Espanhol();
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Salvar"), "#Salvar#");
  EXPECT_EQ(LinhasLog().size(), 3u);
  EXPECT_TRUE(dialogos.Mostrados().empty());
}

// The folder is stored with a '/' added, while an empty folder stays empty instead of becoming
// "/".
TEST_F(LinguasTeste, PastaDasListasGuardadaComBarraFinal) {
  linguas->SetDiretorioListas(pasta.string());
  EXPECT_EQ(linguas->DiretorioListas(), pasta.string() + "/");
  EXPECT_TRUE(dialogos.Mostrados().empty());
  linguas->SetDiretorioListas("");
  EXPECT_EQ(linguas->DiretorioListas(), "");
}

// A missing folder is still stored with its '/', and one warning names it in brackets after a CR
// LF.
TEST_F(LinguasTeste, PastaDasListasInexistenteAvisaEFicaGuardada) {
  const std::string inexistente = (pasta / "sumiu").string();
  linguas->SetDiretorioListas(inexistente);
  EXPECT_EQ(linguas->DiretorioListas(), inexistente + "/");
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "A pasta das listas de tradução não foi encontrada!\r\n[" + inexistente + "]");
}

// An empty language falls back to PT-BR with one warning, and since Portuguese needs no lookup,
// nothing is logged.
TEST_F(LinguasTeste, SemIdiomaAvisaEFicaEmPortugues) {
  linguas->SetDiretorioListas(pasta.string());
  linguas->SetIdioma("");
  linguas->SetNomeLogTermoDesconhecido(ArquivoLog().string());
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Salvar"), "Salvar");
  EXPECT_EQ(linguas->Idioma(), "PT-BR");
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Tipo, TMsgDlgType::mtWarning);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "A aplicação não informou o idioma do usuário.\rSerá usado o idioma português do "
            "Brasil.");
  EXPECT_TRUE(LinhasLog().empty());
}

// With a language but no folder, only one warning is shown across both lookups; each text is then
// unknown, giving two three-line log entries.
TEST_F(LinguasTeste, SemPastaAvisaUmaVezETudoFicaDesconhecido) {
  linguas->SetIdioma("ES-MX");
  linguas->SetNomeLogTermoDesconhecido(ArquivoLog().string());
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Salvar"), "#Salvar#");
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma("Nome"), "#Nome#");
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  EXPECT_EQ(dialogos.Mostrados()[0].Texto,
            "A aplicação não informou o diretório das listas de tradução.\rEntre em contato com o "
            "suporte técnico.");
  EXPECT_EQ(LinhasLog().size(), 6u);
}

// Defaults of a fresh component; SetVersao leaves Versao unchanged, while the two flags take the
// values given.
TEST_F(LinguasTeste, PropriedadesComSeusPadroes) {
  EXPECT_EQ(linguas->Idioma(), "PT-BR");
  EXPECT_TRUE(linguas->Enabled());
  EXPECT_EQ(linguas->LogMode(), TLogMode::lmTranslation);
  EXPECT_TRUE(linguas->TraduzDataSource());
  EXPECT_FALSE(linguas->BloquearCargaDLL());
  EXPECT_EQ(linguas->BancoDados(), nullptr);
  EXPECT_EQ(linguas->DiretorioListas(), "");
  EXPECT_EQ(linguas->NomeLogTermoDesconhecido(), "");
  linguas->SetVersao("9.99");
  EXPECT_EQ(linguas->Versao(), "2.00 de 11/11/2015 15:00");
  linguas->SetTraduzDataSource(false);
  linguas->SetBloquearCargaDLL(true);
  EXPECT_FALSE(linguas->TraduzDataSource());
  EXPECT_TRUE(linguas->BloquearCargaDLL());
  EXPECT_EQ(LocalidadePacoteGrade(), 1046);
}

// Reports whatever class name it is built with, so a test can drive the class check in
// SetBancoDados.
class Objeto : public TObjetoComClasse {
 public:
  explicit Objeto(std::string classe) : classe_(std::move(classe)) {}
  std::string ClassName() const override { return classe_; }

 private:
  std::string classe_;
};

TEST_F(LinguasTeste, BancoDadosSoAceitaSessoesEConexoes) {
  // Class names match without regard to case ("TDATABASE" is accepted); setting null after each
  // one is what raises the error.
  for (const char* classe : {"TOraSession", "TDATABASE", "TSqlConnection"}) {
    Objeto objeto(classe);
    linguas->SetBancoDados(&objeto);
    EXPECT_EQ(linguas->BancoDados(), &objeto) << classe;
    linguas->SetBancoDados(nullptr);
  }
  // The error appears once per component: the first null shows it, and later nulls and the refused
  // query class below add none, though a refused class on a fresh component does show it.
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);  // for the first none only
  const TDialogo& erro = dialogos.Mostrados()[0];
  EXPECT_EQ(erro.Tipo, TMsgDlgType::mtError);
  EXPECT_EQ(erro.Titulo, "Idioma não carregado");
  EXPECT_EQ(erro.Texto,
            "Não é possível carregar o idioma PT-BR.\r\n\r\nSr. programador, atribua à propriedade "
            "BancoDados do VXLinguas um objeto da classe TOraSession, TDataBase ou "
            "TSQLConnection.");

  Objeto consulta("TOraQuery");
  linguas->SetBancoDados(&consulta);
  EXPECT_EQ(linguas->BancoDados(), nullptr);
  EXPECT_EQ(dialogos.Mostrados().size(), 1u);
}

TEST_F(LinguasTeste, BancoDadosDeOutraClasseAvisaComOIdioma) {
  linguas->SetIdioma("es-mx");
  Objeto consulta("TOraQuery");
  linguas->SetBancoDados(&consulta);
  EXPECT_EQ(linguas->BancoDados(), nullptr);
  ASSERT_EQ(dialogos.Mostrados().size(), 1u);
  // The message names the current language, upper-cased from "es-mx".
  EXPECT_TRUE(dialogos.Mostrados()[0].Texto.starts_with("Não é possível carregar o idioma ES-MX."));
}

struct CasoParametrosTraducao {
  std::string idioma;
  std::string texto;
  TParametrosMsg parametros;
  std::string esperado;
};

class ParametrosTraducaoTest : public LinguasTeste,
                               public ::testing::WithParamInterface<CasoParametrosTraducao> {};

// The model with "%s" is looked up first and the parameters are then filled into the translation;
// TraduzirTexto with the component must give the same result.
TEST_P(ParametrosTraducaoTest, TraduzEDepoisPreenche) {
  Espanhol();
  linguas->SetIdioma(GetParam().idioma);
  EXPECT_EQ(linguas->ObtenhaTextoNoIdioma(GetParam().texto, GetParam().parametros),
            GetParam().esperado);
  EXPECT_EQ(TraduzirTexto(linguas.get(), GetParam().texto, GetParam().parametros),
            GetParam().esperado);
}

// "Total: %s" has no entry, so in Spanish the filled text comes back marked, and the extra 'x' is
// ignored.
INSTANTIATE_TEST_SUITE_P(
    Casos, ParametrosTraducaoTest,
    ::testing::Values(
        CasoParametrosTraducao{"PT-BR", "Total: %s", {3, "x"}, "Total: 3"},
        CasoParametrosTraducao{"PT-BR", "Total: %s", {}, "Total: %s"},
        CasoParametrosTraducao{"ES-MX", "Total: %s", {3, "x"}, "#Total: 3#"},
        CasoParametrosTraducao{"ES-MX", "Registro %s salvo", {7}, "Registro 7 guardado"},
        // A line mark brought by a parameter stays as it is.
        CasoParametrosTraducao{"ES-MX", "Registro %s salvo", {"a^Mb"}, "Registro a^Mb guardado"}));

// Without a component, TraduzirTexto only fills parameters and turns "^m" into a carriage return;
// a missing parameter leaves "%s".
TEST(TraduzirTextoSemComponenteTest, SoPreencheETrocaAsMarcas) {
  EXPECT_EQ(TraduzirTexto(nullptr, "Linha^m%s e %s", {"x"}), "Linha\rx e %s");
  EXPECT_EQ(TraduzirTexto(nullptr, "Nada"), "Nada");
}

// The two short dates are joined by the translated connector: "a" in Portuguese, and "al" in
// Spanish from the list's "%s al %s" entry; the dates follow the regional pattern, which is
// restored at the end.
TEST_F(LinguasTeste, ObterPeriodoComDatasCurtas) {
  const DateTime inicio{2024, 2, 1};
  const DateTime fim{2024, 3, 15};
  EXPECT_EQ(linguas->ObterPeriodo(inicio, fim), "01/02/2024 a 15/03/2024");
  Espanhol();
  EXPECT_EQ(linguas->ObterPeriodo(inicio, fim), "01/02/2024 al 15/03/2024");

  const TFormatoRegional anterior = FormatoRegional();
  TFormatoRegional iso = anterior;
  iso.DataCurta = "yyyy-MM-dd";
  SetFormatoRegional(iso);
  EXPECT_EQ(linguas->ObterPeriodo(inicio, fim), "2024-02-01 al 2024-03-15");
  SetFormatoRegional(anterior);
}

// RaiseError throws std::runtime_error unless another type is given, carrying the translated text;
// RaiseErrorFmt translates the model through its "%d" key and formats with FormatarMensagem rules,
// and an unknown model comes back formatted and marked.
TEST_F(LinguasTeste, RaiseErrorLevantaAMensagemTraduzida) {
  Espanhol();
  try {
    linguas->RaiseError("Salvar");
    FAIL();
  } catch (const std::runtime_error& erro) {
    EXPECT_STREQ(erro.what(), "Guardar");
  }
  EXPECT_THROW(linguas->RaiseError<std::invalid_argument>("Salvar"), std::invalid_argument);
  try {
    linguas->RaiseErrorFmt("Valor %d inválido", {5});
    FAIL();
  } catch (const std::runtime_error& erro) {
    EXPECT_STREQ(erro.what(), "Valor 5 no válido");
  }
  try {
    linguas->RaiseErrorFmt<std::logic_error>("Faltou %s em %.2f", {"x", 1.5});
    FAIL();
  } catch (const std::logic_error& erro) {
    EXPECT_STREQ(erro.what(), "#Faltou x em 1,50#");
  }
}

// Property names match without regard to case, an unknown name reads as empty, and setting a name
// in another case replaces the existing value.
TEST(PropriedadesVXNacTest, ListaDoProcesso) {
  EXPECT_EQ(GetPropriedadeVXNac("AutoTraduzCaptionWallpaper"), "F");
  EXPECT_EQ(GetPropriedadeVXNac("autotraduzcaptionwallpaper"), "F");
  EXPECT_EQ(GetPropriedadeVXNac("NaoExiste"), "");
  SetPropriedadeVXNac("NovaPropriedade", "1");
  EXPECT_EQ(GetPropriedadeVXNac("NOVAPROPRIEDADE"), "1");
  SetPropriedadeVXNac("novapropriedade", "2");
  EXPECT_EQ(GetPropriedadeVXNac("NovaPropriedade"), "2");
}

}  // namespace
}  // namespace vx::framework::teste
