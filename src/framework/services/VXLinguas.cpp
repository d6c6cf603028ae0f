/*
 * Translates the application's Portuguese texts into the language in force and builds its message
 * dialogs. Lookups go through ObtenhaTextoNoIdioma: it trims the text, turns line breaks into
 * "^M", and normalizes the result into a search key with GereTermoPesquisa. It loads the term list
 * lazily through CarregueListas on first use after the language or folder changes, and answers
 * misses with "#text#" plus a log entry. Form translation walks components through TraduzirForm
 * and TraduzirComponente, using fTraduzidos so each dataset's fields are translated only once per
 * form. Every dialog is built by MontarDialogo, then passed through Finalizar before
 * Dialogos().Mostrar. Process-wide properties and the grid locale live in function-local statics
 * shared by every component.
 */
#include "vxframework/services/VXLinguas.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <filesystem>
#include <mutex>
#include <system_error>
#include <utility>

namespace vx::framework {

namespace {

// Setup warnings are shown through Avisar, which never translates them, so they always appear in
// Portuguese.
constexpr std::string_view kAvisoSemIdioma =
    "A aplicação não informou o idioma do usuário.\rSerá usado o idioma português do Brasil.";
constexpr std::string_view kAvisoSemDiretorio =
    "A aplicação não informou o diretório das listas de tradução.\rEntre em contato com o suporte "
    "técnico.";
constexpr std::string_view kAvisoPastaInexistente =
    "A pasta das listas de tradução não foi encontrada!\r\n[";
constexpr std::string_view kAvisoLogInvalido =
    "O nome ou diretório do arquivo para log dos termos desconhecidos é inválido:";
constexpr std::string_view kTituloBancoDados = "Idioma não carregado";
constexpr std::string_view kErroBancoDados1 = "Não é possível carregar o idioma ";
constexpr std::string_view kErroBancoDados2 =
    "Sr. programador, atribua à propriedade BancoDados do VXLinguas um objeto da classe "
    "TOraSession, TDataBase ou TSQLConnection.";

// Pairs with kSemAcento by character position, not byte position: each accented letter here takes
// two UTF-8 bytes, and SemAcentos counts characters to find its plain letter.
constexpr std::string_view kAcentuadas = "ÀÀÁÂÃÄÅÆÇÈÉÊËÌÍÎÏÑÒÓÔÕÖÙÚÛÜÝàáâãäåæçèéêëìíîïñòóôõöùúûüýÿ";
constexpr std::string_view kSemAcento = "AAAAAAAACEEEEIIIINOOOOOUUUUYaaaaaaaceeeeiiiinooooouuuuyy";

// ---- text helpers ----

std::size_t ContarCaracteres(std::string_view texto) {
  // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx); for example "ão" is 3
  // bytes but counts 2.
  return static_cast<std::size_t>(std::count_if(texto.begin(), texto.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  }));
}

void TrocarTodos(std::string& texto, std::string_view de, std::string_view para) {
  // The search resumes after the inserted text, so a replacement that contains the searched text
  // is never matched again.
  for (std::size_t pos = texto.find(de); pos != std::string::npos;
       pos = texto.find(de, pos + para.size())) {
    texto.replace(pos, de.size(), para);
  }
}

// Removes every '&', including doubled ones, so accelerator marks never take part in comparisons
// or length checks.
std::string SemEComercial(std::string_view texto) {
  std::string saida;
  std::copy_if(texto.begin(), texto.end(), std::back_inserter(saida),
               [](char c) { return c != '&'; });
  return saida;
}

// The plain letter of each accented one in kAcentuadas.
std::string SemAcentos(std::string_view texto) {
  std::string saida;
  for (std::size_t pos = 0; pos < texto.size();) {
    std::size_t tamanho = 1;
    const auto b0 = static_cast<unsigned char>(texto[pos]);
    // Only a lead byte (0xC0 or above) with at least one byte after it starts a multi-byte
    // character; a truncated sequence at the end is clipped to what remains.
    if (b0 >= 0xC0 && pos + 1 < texto.size()) {
      tamanho = b0 >= 0xF0 ? 4 : b0 >= 0xE0 ? 3 : 2;
      tamanho = std::min(tamanho, texto.size() - pos);
    }
    const std::string_view caractere = texto.substr(pos, tamanho);
    std::size_t indice = 0;
    bool trocado = false;
    // indice advances once per character of kAcentuadas while k advances by its byte length, which
    // keeps the two tables aligned.
    for (std::size_t k = 0; k < kAcentuadas.size(); ++indice) {
      const std::size_t n = (static_cast<unsigned char>(kAcentuadas[k]) >= 0xC0) ? 2 : 1;
      if (kAcentuadas.substr(k, n) == caractere) {
        saida += kSemAcento[indice];
        trocado = true;
        break;
      }
      k += n;
    }
    if (!trocado) {
      saida += caractere;
    }
    pos += tamanho;
  }
  return saida;
}

// ---- process-wide state ----

struct PropriedadesVXNac {
  std::mutex mutex;
  // Keys are compared case-insensitively by the getter and setter; this entry means wallpaper
  // routine captions are not translated until it is set to "T".
  std::vector<std::pair<std::string, std::string>> valores{{"AutoTraduzCaptionWallpaper", "F"}};
};

PropriedadesVXNac& Propriedades() {
  // Created on first use, with thread-safe initialization, and shared by every TVXLinguas in the
  // process.
  static PropriedadesVXNac propriedades;
  return propriedades;
}

std::atomic<int>& LocalidadeGrade() {
  // Zero means no locale set; LocalidadePacoteGrade turns it into an empty optional.
  static std::atomic<int> localidade{0};
  return localidade;
}

// ---- dialogs ----

// The framework's Portuguese caption of a button.
std::string CaptionPortugues(TMsgDlgBtn botao) {
  static const std::array<std::pair<std::string_view, std::string_view>, 11> captions{{
      {"YES", "Sim"},
      {"NO", "Não"},
      {"OK", "OK"},
      {"CANCEL", "Cancelar"},
      {"ABORT", "Abortar"},
      {"RETRY", "Repetir"},
      {"IGNORE", "Ignorar"},
      {"ALL", "Todos"},
      {"NO TO ALL", "Não todos"},
      {"YES TO ALL", "Sim todos"},
      {"HELP", "Ajuda"},
  }};
  // The platform caption is stripped of '&' and upper-cased before matching, so "&Yes" finds
  // "Sim"; an unknown caption is returned unchanged, '&' included.
  const std::string plataforma = CaptionPlataforma(botao);
  const std::string chave = MaiusculasLocal(SemEComercial(plataforma));
  for (const auto& [ingles, portugues] : captions) {
    if (chave == ingles) {
      return std::string(portugues);
    }
  }
  return plataforma;
}

// Each caption, in creation order, gets an "&" before its first letter A to Z
// that no earlier button has taken.
void AtribuirAceleradores(std::vector<TBotaoDialogo>& botoes) {
  // Taken letters are tracked only within one call, so separate dialogs do not share them.
  std::string tomadas;
  for (auto& botao : botoes) {
    // Existing marks are removed first, so a caption that was already marked is not marked twice.
    botao.Caption = SemEComercial(botao.Caption);
    for (std::size_t pos = 0; pos < botao.Caption.size(); ++pos) {
      char letra = botao.Caption[pos];
      if (letra >= 'a' && letra <= 'z') {
        letra = static_cast<char>(letra - 'a' + 'A');
      }
      if (letra >= 'A' && letra <= 'Z' && tomadas.find(letra) == std::string::npos) {
        tomadas += letra;
        botao.Caption.insert(pos, 1, '&');
        break;
      }
    }
  }
}

void Finalizar(TDialogo& dialogo) {
  // Runs last, after every caption change, so captions set by Escolher also get accelerators.
  AtribuirAceleradores(dialogo.Botoes);
  dialogo.FaixaInformacao = TextoFaixaInformacao();
}

TMsgDlgBtn BotaoPadraoDe(const TMsgDlgButtons& botoes) {
  if (botoes.Contem(TMsgDlgBtn::mbOK)) {
    return TMsgDlgBtn::mbOK;
  }
  if (botoes.Contem(TMsgDlgBtn::mbYes)) {
    return TMsgDlgBtn::mbYes;
  }
  // Returns mbRetry even when the set lacks it; MontarDialogo then marks no default.
  return TMsgDlgBtn::mbRetry;
}

std::string IdiomaRelatorio(std::string_view idioma) {
  static const std::array<std::pair<std::string_view, std::string_view>, 11> idiomas{{
      {"DA", "lgDanish"},
      {"NL", "lgDutch"},
      {"EN", "lgEnglish"},
      {"FR", "lgFrench"},
      {"DE", "lgGerman"},
      {"IT", "lgItalian"},
      {"PT", "lgPortuguese"},
      {"NO", "lgNorwegian"},
      {"ES-MX", "lgSpanishMexico"},
      {"ES", "lgSpanish"},
      {"SV", "lgSwedish"},
  }};
  // Matching is exact, so the code must be upper case as SetIdioma stores it; any other code gives
  // "lgDefault".
  for (const auto& [codigo, nome] : idiomas) {
    if (idioma == codigo) {
      return std::string(nome);
    }
  }
  return "lgDefault";
}

bool ClasseE(const TComponente& componente, std::string_view classe) {
  // Callers must pass the class name in upper case, because only the component's name is
  // upper-cased.
  return MaiusculasLocal(componente.ClassName()) == classe;
}

bool ClasseEntre(const TComponente& componente, std::initializer_list<std::string_view> classes) {
  const std::string nome = MaiusculasLocal(componente.ClassName());
  return std::find(classes.begin(), classes.end(), nome) != classes.end();
}

}  // namespace

// ---- free functions ----

std::string GereTermoPesquisa(std::string_view texto) {
  // Strips one '#' from each end per pass while both ends have one. This removes the marks
  // ObtenhaTextoNoIdioma puts around a miss, so the text "#Salvar#" yields the same key as
  // "Salvar".
  std::size_t inicio = 0;
  std::size_t fim = texto.size();  // [inicio, fim)
  while (true) {
    // Once one character or none is left, the untouched input is returned; for example "##" comes
    // back as "##".
    if (ContarCaracteres(texto.substr(inicio, fim - inicio)) <= 1) {
      return std::string(texto);
    }
    if (texto[inicio] != '#' || texto[fim - 1] != '#') {
      break;
    }
    ++inicio;
    --fim;
  }
  std::string termo(texto.substr(inicio, fim - inicio));
  // CR LF is replaced before a lone CR, so a pair becomes a single "^M" rather than two.
  TrocarTodos(termo, "\r\n", "^M");
  TrocarTodos(termo, "\r", "^M");
  std::erase_if(termo, [](char c) { return c == ' ' || c == '&'; });
  // Trailing colons are dropped, so "&Nome do cliente:" and "Nome do cliente" both give
  // "NOMEDOCLIENTE".
  while (!termo.empty() && termo.back() == ':') {
    termo.pop_back();
  }
  return MaiusculasLocal(termo);
}

bool PossuiSomenteSimbolos(std::string_view texto) {
  // Empty or blank text counts as not-only-symbols, so the caller's own empty check handles it.
  const std::string_view aparado = Aparar(texto);
  if (aparado.empty()) {
    return false;
  }
  // Accents are removed first so that letters like "ç" count as letters. A space also counts as a
  // letter here, so "123" is only symbols while "1 2" is not.
  const std::string simples = MaiusculasLocal(SemAcentos(aparado));
  return std::none_of(simples.begin(), simples.end(),
                      [](char c) { return c == ' ' || (c >= 'A' && c <= 'Z'); });
}

std::string GetPropriedadeVXNac(std::string_view nomePropriedade) {
  auto& propriedades = Propriedades();
  // The lock is taken after the name is upper-cased, and each stored key is upper-cased during the
  // scan.
  const std::string nome = MaiusculasLocal(nomePropriedade);
  std::lock_guard lock(propriedades.mutex);
  for (const auto& [chave, valor] : propriedades.valores) {
    if (MaiusculasLocal(chave) == nome) {
      return valor;
    }
  }
  return {};
}

void SetPropriedadeVXNac(std::string_view nomePropriedade, std::string_view valor) {
  auto& propriedades = Propriedades();
  const std::string nome = MaiusculasLocal(nomePropriedade);
  std::lock_guard lock(propriedades.mutex);
  for (auto& [chave, atual] : propriedades.valores) {
    if (MaiusculasLocal(chave) == nome) {
      atual = std::string(valor);
      return;
    }
  }
  // A new key is stored with the caller's spelling; later updates match it in any case.
  propriedades.valores.emplace_back(std::string(nomePropriedade), std::string(valor));
}

std::optional<int> LocalidadePacoteGrade() {
  const int localidade = LocalidadeGrade().load();
  return localidade == 0 ? std::nullopt : std::optional<int>(localidade);
}

std::string TraduzirTexto(TVXLinguas* componente, std::string_view mensagem,
                          const TParametrosMsg& parametros) {
  // Without a component, only line marks and parameters are applied, and no lookup happens.
  if (componente) {
    return componente->ObtenhaTextoNoIdioma(mensagem, parametros);
  }
  return PreencherParametros(TrocarMarcasLinha(mensagem), parametros);
}

// ---- TVXLinguas ----

TVXLinguas::TVXLinguas(TDialogos* dialogos, const Clock& clock) : fDialogos(dialogos), fLog(clock) {
  // The first component of the process puts the grid pack in Portuguese.
  int nenhuma = 0;
  // Succeeds only while the locale is still zero, so later components never overwrite a value
  // already set.
  LocalidadeGrade().compare_exchange_strong(nenhuma, 1046);
}

void TVXLinguas::SetBancoDados(TObjetoComClasse* bancoDados) {
  if (bancoDados) {
    const std::string classe = MaiusculasLocal(bancoDados->ClassName());
    // Only these three class names, in any case, are accepted; a null or any other object clears
    // the session.
    if (classe == "TORASESSION" || classe == "TDATABASE" || classe == "TSQLCONNECTION") {
      fBancoDados = bancoDados;
      return;
    }
  }
  fBancoDados = nullptr;
  // The error is shown once per component, and the flag is never reset here.
  if (!fAvisoBancoDadosMostrado) {
    fAvisoBancoDadosMostrado = true;
    Avisar(TMsgDlgType::mtError, kTituloBancoDados,
           std::string(kErroBancoDados1) + fIdioma + ".\r\n\r\n" + std::string(kErroBancoDados2));
  }
}

void TVXLinguas::SetDiretorioListas(std::string_view diretorio) {
  std::string novo(diretorio);
  if (!novo.empty() && novo.back() != '/') {
    novo += '/';
  }
  // An empty folder always invalidates the list, even when it was already empty, so the next
  // lookup rechecks it and warns.
  if (novo != fDiretorioListas || novo.empty()) {
    fListaCarregada = false;
  }
  std::error_code erro;
  // A missing folder only warns; it is still stored, and the warning shows the folder as the
  // caller passed it.
  if (!novo.empty() && !std::filesystem::is_directory(novo, erro)) {
    Avisar(TMsgDlgType::mtWarning, "Atenção",
           std::string(kAvisoPastaInexistente) + std::string(diretorio) + "]");
  }
  fDiretorioListas = std::move(novo);
}

void TVXLinguas::SetIdioma(std::string_view idioma) {
  // Stored upper case so comparisons with kIdiomaOrigem and the codes in IdiomaRelatorio match.
  std::string novo = MaiusculasLocal(idioma);
  if (novo != fIdioma) {
    fIdioma = std::move(novo);
    fListaCarregada = false;
  }
}

void TVXLinguas::SetNomeLogTermoDesconhecido(std::string_view nome) {
  if (!nome.empty()) {
    const std::filesystem::path caminho(nome);
    // A bare file name has an empty parent and is accepted; only a named folder that does not
    // exist is rejected.
    std::string pasta = caminho.parent_path().string();
    std::error_code erro;
    if (!pasta.empty() && !std::filesystem::is_directory(pasta, erro)) {
      if (pasta.back() != '/') {
        pasta += '/';
      }
      Avisar(TMsgDlgType::mtWarning, "Atenção", std::string(kAvisoLogInvalido) + pasta);
      // On rejection the log keeps its previous name.
      return;
    }
  }
  fLog.SetNomeArquivo(std::string(nome));
}

void TVXLinguas::CarregueListas() {
  // Set first so the warning cases below are not repeated on every lookup; only the language and
  // folder setters clear it again.
  fListaCarregada = true;
  if (fIdioma == kIdiomaOrigem) {
    fLista.Limpar();
  } else if (!fDiretorioListas.empty() && !fIdioma.empty()) {
    fLista.Carregar(std::filesystem::path(fDiretorioListas) / TListaTermos::kNomeArquivo, fIdioma);
  } else if (!fDiretorioListas.empty()) {
    fLista.Limpar();
    Avisar(TMsgDlgType::mtWarning, "Atenção", kAvisoSemIdioma);
    // Switching to the source language makes the caller skip the lookup for this text and every
    // later one.
    fIdioma = std::string(kIdiomaOrigem);
  } else {
    fLista.Limpar();
    Avisar(TMsgDlgType::mtWarning, "Atenção", kAvisoSemDiretorio);
  }
}

std::string TVXLinguas::ObtenhaTextoNoIdioma(std::string_view texto) {
  const std::string_view aparado = Aparar(texto);
  const auto semTraducao = [&] { return TrocarMarcasLinha(texto); };
  // The lookup is skipped for disabled components, blank text, the source language and symbol-only
  // text such as "123".
  if (!fEnabled || aparado.empty() || fIdioma == kIdiomaOrigem || PossuiSomenteSimbolos(aparado)) {
    return semTraducao();
  }
  if (!fListaCarregada) {
    CarregueListas();
    // A missing language falls back to Portuguese, which needs no lookup.
    if (fIdioma == kIdiomaOrigem) {
      return semTraducao();
    }
  }
  // Only the trimmed text is keyed; breaks are marked before GereTermoPesquisa, which also handles
  // texts that reach it unmarked.
  const std::string chave = GereTermoPesquisa(MarcarQuebrasLinha(aparado));
  if (const auto traducao = fLista.Buscar(chave)) {
    // Only blanks count on the left; whatever else trimming took (line
    // breaks, tabs, on either side) comes back as blanks on the right.
    const std::size_t esquerda = std::min(texto.find_first_not_of(' '), texto.size());
    const std::size_t direita = texto.size() - aparado.size() - esquerda;
    return std::string(esquerda, ' ') + TrocarMarcasLinha(*traducao) + std::string(direita, ' ');
  }
  // A miss returns the whole untrimmed text between '#' marks, and logs the trimmed text, its key
  // and the language.
  std::string resultado = "#" + semTraducao() + "#";
  fLog.Registrar(aparado, chave, fIdioma);
  return resultado;
}

std::string TVXLinguas::ObtenhaTextoNoIdioma(std::string_view texto,
                                             const TParametrosMsg& msgParams) {
  // Parameters are filled after translation, so their values are never looked up and the
  // translated text must keep its "%s".
  return PreencherParametros(ObtenhaTextoNoIdioma(texto), msgParams);
}

std::string TVXLinguas::ObterPeriodo(const DateTime& inicio, const DateTime& fim) {
  // The dates are formatted with the short date format in force and filled into the translated
  // template.
  return ObtenhaTextoNoIdioma("%s a %s", {FormatarDataCurta(inicio), FormatarDataCurta(fim)});
}

// ---- form translation ----

void TVXLinguas::Internacionalizar(TComponente& formulario) {
  if (!fEnabled || fIdioma == kIdiomaOrigem) {
    return;
  }
  // Report paper is adjusted before translation, while the component is still unchanged.
  for (const auto& componente : formulario.Componentes()) {
    if (ClasseE(*componente, "TPPREPORT")) {
      AjustarPapelRelatorio(*componente);
    }
  }
  TraduzirForm(formulario);
  // Components that already have a VXLinguas keep it.
  SetVXLinguasToForm(formulario);
}

void TVXLinguas::AjustarPapelRelatorio(TComponente& relatorio) {
  std::string papel = "Letter";
  // Mexican Spanish always gets A4. Otherwise "Carta" is used if the default printer offers a
  // paper of that name in any case, and "Letter" if not.
  if (fIdioma == "ES-MX") {
    papel = "A4";
  } else {
    const auto papeis = Dialogos().PapeisImpressoraPadrao();
    if (std::any_of(papeis.begin(), papeis.end(),
                    [](const std::string& p) { return MaiusculasLocal(p) == "CARTA"; })) {
      papel = "Carta";
    }
  }
  relatorio.Propriedades["PaperName"] = papel;
}

void TVXLinguas::SetVXLinguasToForm(TComponente& formulario) {
  for (const auto& componente : formulario.Componentes()) {
    if (componente->PossuiVXLinguas && componente->VXLinguas == nullptr) {
      componente->VXLinguas = this;
    }
  }
}

void TVXLinguas::TraduzirForm(TComponente& container) {
  if (!fEnabled || fIdioma == kIdiomaOrigem || ClasseE(container, "TPPPRINTDIALOG")) {
    return;
  }
  // Only forms translate their own caption; for other containers the caption is left to
  // TraduzirComponente.
  if (container.Herda("TCUSTOMFORM") || container.Herda("TFORM")) {
    TraduzirEm(container.Caption);
  }
  if (!container.Herda("TFRAME")) {
    // Frames keep the set, so a frame inside a form does not translate the form's datasets a
    // second time.
    fTraduzidos.clear();
  }
  for (const auto& componente : container.Componentes()) {
    // Frames recurse through Internacionalizar, which also fixes their reports and assigns this
    // component.
    if (componente->Herda("TFRAME")) {
      Internacionalizar(*componente);
    } else {
      TraduzirComponente(*componente);
    }
    TraduzirEm(componente->Hint);
    // Marking each component lets a dataset listed after a grid that already translated its fields
    // be skipped by TraduzirCampos, and the reverse.
    fTraduzidos.insert(componente.get());
  }
}

void TVXLinguas::TraduzirEm(std::optional<std::string>& texto) {
  // Absent properties stay absent; only present ones are translated in place.
  if (texto) {
    *texto = ObtenhaTextoNoIdioma(*texto);
  }
}

void TVXLinguas::TraduzirCampos(TComponente& dataSet) {
  if (fTraduzidos.contains(&dataSet)) {
    return;
  }
  for (auto& campo : dataSet.Campos) {
    campo.DisplayLabel =
        ObtenhaTextoNoIdioma(campo.DisplayLabel.empty() ? campo.FieldName : campo.DisplayLabel);
  }
  fTraduzidos.insert(&dataSet);
}

void TVXLinguas::TraduzirComponente(TComponente& c) {
  static constexpr std::array<std::string_view, 8> kPropriedadesWallpaper{
      "HintMaximize", "HintMinimize", "HintClose", "HintSimplificarGUI",
      "LabelVersao",  "LabelUsuario", "LabelLoja", "LabelEmpresa"};
  const auto traduzirPropriedade = [&](std::string_view nome) {
    if (auto it = c.Propriedades.find(std::string(nome)); it != c.Propriedades.end()) {
      TraduzirEm(it->second);
    }
  };
  const auto traduzirItens = [&] {
    for (auto& item : c.Items) {
      TraduzirEm(item);
    }
  };
  const auto traduzirColunas = [&](bool soDefinidas) {
    for (auto& coluna : c.Colunas) {
      if (!soDefinidas || coluna.CaptionDefinido) {
        TraduzirEm(coluna.Caption);
      }
    }
  };

  // Herda checks inheritance while ClasseE requires an exact class, so the order of branches
  // decides which rule a descendant class gets.
  if (c.Herda("TFRAME")) {
    Internacionalizar(c);
  } else if (c.Herda("TDBGRID")) {
    if (c.DataSet) {
      TraduzirCampos(*c.DataSet);
    }
    // Only grid columns whose caption was set explicitly are translated; the rest show the
    // translated field labels.
    traduzirColunas(true);
  } else if (c.Herda("TRADIOGROUP")) {
    traduzirItens();
    TraduzirEm(c.Caption);
  } else if (c.Herda("TLISTVIEW")) {
    traduzirColunas(false);
  } else if (c.Herda("TSTATUSBAR")) {
    if (c.SimplePanel) {
      TraduzirEm(c.SimpleText);
    } else {
      for (auto& painel : c.Paineis) {
        TraduzirEm(painel);
      }
    }
  } else if (c.Herda("TCOMBOBOX") || ClasseE(c, "TRXDBCOMBOBOX")) {
    // The selected index is saved before the items are rewritten and restored afterwards, so the
    // same position stays selected.
    const int selecionado = c.ItemIndex;
    traduzirItens();
    c.ItemIndex = selecionado;
  } else if (ClasseEntre(c, {"TBUTTONPESQUISA", "TBUTTONPESQUISABDE", "TBUTTONPESQUISAODAC"})) {
    // Search buttons carry no text of their own.
  } else if (ClasseE(c, "TWALLPAPERMENUVX")) {
    std::for_each(kPropriedadesWallpaper.begin(), kPropriedadesWallpaper.end(),
                  traduzirPropriedade);
  } else if (ClasseE(c, "TWALLPAPERROTINAVX")) {
    std::for_each(kPropriedadesWallpaper.begin(), kPropriedadesWallpaper.end(),
                  traduzirPropriedade);
    traduzirPropriedade("StatusText");
    // The routine wallpaper's caption is translated only when the process-wide property is exactly
    // "T".
    if (GetPropriedadeVXNac("AutoTraduzCaptionWallpaper") == "T") {
      TraduzirEm(c.Caption);
    }
    for (auto& painel : c.Paineis) {
      TraduzirEm(painel);
    }
  } else if (ClasseE(c, "TPPREPORT")) {
    // Reports switch their own language instead of having text translated.
    c.Propriedades["Language"] = IdiomaRelatorio(fIdioma);
  } else if (ClasseE(c, "TCATEGORYBUTTONS")) {
    traduzirColunas(false);
  } else if (ClasseE(c, "TPESQUISAREDITBUTTON")) {
    if (TComponente* botao = c.Buscar("PesquisarSpeedButton")) {
      TraduzirEm(botao->Hint);
    }
    if (TComponente* rotulo = c.Buscar("PesquisarLabel")) {
      TraduzirEm(rotulo->Caption);
    }
  } else if (c.Herda("TDATASET")) {
    TraduzirCampos(c);
  } else if (ClasseE(c, "TCXGRIDDBBANDEDTABLEVIEW")) {
    traduzirColunas(false);
  } else if (ClasseEntre(c, {"TCXRADIOGROUP", "TCXDBRADIOGROUP"})) {
    traduzirItens();
    TraduzirEm(c.Caption);
  } else {
    // Any class not matched above has only its Caption translated.
    TraduzirEm(c.Caption);
  }
}

// ---- dialogs ----

std::string TVXLinguas::Traduzir(std::string_view texto, bool traduzir) {
  return traduzir ? ObtenhaTextoNoIdioma(texto) : std::string(texto);
}

TDialogo TVXLinguas::MontarDialogo(TMsgDlgType tipo, std::string_view msg,
                                   const TParametrosMsg& msgParams, TMsgDlgButtons buttons,
                                   std::optional<TMsgDlgBtn> defaultButton, bool traduzir) {
  TDialogo dialogo;
  dialogo.Tipo = tipo;
  // The untranslated path still converts "^M" marks and fills parameters, so both paths give the
  // same layout.
  dialogo.Texto = traduzir ? ObtenhaTextoNoIdioma(msg, msgParams)
                           : PreencherParametros(TrocarMarcasLinha(msg), msgParams);
  // An empty set becomes OK alone, so a dialog always has a button.
  if (buttons.Vazio()) {
    buttons = {TMsgDlgBtn::mbOK};
  }
  switch (tipo) {
    case TMsgDlgType::mtWarning:
      dialogo.Titulo = Traduzir("Atenção", traduzir);
      break;
    case TMsgDlgType::mtError:
      dialogo.Titulo = Traduzir("Erro", traduzir);
      break;
    case TMsgDlgType::mtInformation:
      dialogo.Titulo = Traduzir("Informação", traduzir);
      break;
    case TMsgDlgType::mtConfirmation:
      dialogo.Titulo = Traduzir("Confirmação", traduzir);
      break;
    case TMsgDlgType::mtCustom:
      // Custom dialogs take the application title, which is never translated.
      dialogo.Titulo = InfoAplicacao().Titulo;
      break;
  }
  if (!defaultButton) {
    defaultButton = BotaoPadraoDe(buttons);
  }
  // A default that is not in the set is not recorded, so BotaoPadrao stays empty and no button is
  // flagged.
  if (buttons.Contem(*defaultButton)) {
    dialogo.BotaoPadrao = defaultButton;
  }
  for (TMsgDlgBtn tipoBotao : buttons.EmOrdem()) {
    TBotaoDialogo botao;
    botao.Tipo = tipoBotao;
    // Each caption starts from the Portuguese name of its button type and is then translated like
    // any other text.
    botao.Caption = Traduzir(CaptionPortugues(tipoBotao), traduzir);
    botao.Padrao = tipoBotao == *defaultButton;
    dialogo.Botoes.push_back(std::move(botao));
  }
  return dialogo;
}

void TVXLinguas::Avisar(TMsgDlgType tipo, std::string_view titulo, std::string_view texto) {
  // The text is not translated and the title is replaced, so setup warnings from CarregueListas
  // and the setters never go through a lookup.
  TDialogo dialogo = MontarDialogo(tipo, texto, {}, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, false);
  dialogo.Titulo = std::string(titulo);
  Finalizar(dialogo);
  Dialogos().Mostrar(dialogo);
}

TModalResult TVXLinguas::MessageDlg(std::string_view msg, const TParametrosMsg& msgParams,
                                    TMsgDlgType dlgType, TMsgDlgButtons buttons,
                                    TMsgDlgBtn defaultButton) {
  TDialogo dialogo = MontarDialogo(dlgType, msg, msgParams, buttons, defaultButton, true);
  Finalizar(dialogo);
  return Dialogos().Mostrar(dialogo);
}

TModalResult TVXLinguas::MessageDlg(std::string_view msg, const TParametrosMsg& msgParams,
                                    TMsgDlgType dlgType, TMsgDlgButtons buttons) {
  // The empty set is replaced here as well, because BotaoPadraoDe must see the buttons that will
  // actually be shown.
  if (buttons.Vazio()) {
    buttons = {TMsgDlgBtn::mbOK};
  }
  return MessageDlg(msg, msgParams, dlgType, buttons, BotaoPadraoDe(buttons));
}

bool TVXLinguas::Questionar(std::string_view mensagem, std::uint8_t botaoDefault) {
  return Questionar(mensagem, {}, botaoDefault);
}

bool TVXLinguas::Questionar(std::string_view mensagem, const TParametrosMsg& msgParams,
                            std::uint8_t botaoDefault) {
  // Zero and one choose Yes as the default, any larger value chooses No; only an mrYes result
  // returns true.
  const TMsgDlgBtn padrao = botaoDefault > 1 ? TMsgDlgBtn::mbNo : TMsgDlgBtn::mbYes;
  return MessageDlg(mensagem, msgParams, TMsgDlgType::mtConfirmation,
                    {TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo}, padrao) == TModalResult::mrYes;
}

bool TVXLinguas::DesejaGravar(std::uint8_t botaoDefault) {
  return Questionar("Deseja gravar o(s) registro(s)?", botaoDefault);
}

bool TVXLinguas::DesejaCancelar(std::uint8_t botaoDefault) {
  return Questionar("Deseja cancelar a edição do registro?", botaoDefault);
}

bool TVXLinguas::DesejaExcluir(std::uint8_t botaoDefault) {
  return Questionar("Deseja realmente excluir o registro?", botaoDefault);
}

bool TVXLinguas::DesejaFechar(std::uint8_t botaoDefault) {
  return Questionar("Deseja fechar?", botaoDefault);
}

bool TVXLinguas::DesejaLimpar(std::uint8_t botaoDefault) {
  return Questionar("Deseja limpar?", botaoDefault);
}

void TVXLinguas::Atencao(std::string_view mensagem) {
  Exclamar(mensagem);
}

void TVXLinguas::Atencao(std::string_view mensagem, const TParametrosMsg& msgParams) {
  Exclamar(mensagem, msgParams);
}

void TVXLinguas::Atencao(bool pCondicaoMsg, std::string_view mensagem, TComponente* pComponenteFoco,
                         bool pAbortarProcesso) {
  if (!pCondicaoMsg) {
    return;
  }
  Atencao(mensagem);
  if (pComponenteFoco) {
    // Every tab sheet between the control and its form is activated, from the inside out, so a
    // control inside nested pages becomes visible before it gets focus.
    for (TComponente* pai = pComponenteFoco->Pai(); pai; pai = pai->Pai()) {
      if (pai->Herda("TCUSTOMFORM") || pai->Herda("TFORM")) {
        break;
      }
      if (pai->Herda("TTABSHEET") || pai->Herda("TCXTABSHEET")) {
        Dialogos().AtivarPagina(*pai);
      }
    }
    Dialogos().Focar(*pComponenteFoco);
  }
  if (pAbortarProcesso) {
    // Thrown only after the message and focus, so the caller's remaining steps are skipped.
    throw EAbortSilencioso();
  }
}

void TVXLinguas::Exclamar(std::string_view mensagem) {
  Exclamar(mensagem, {});
}

void TVXLinguas::Exclamar(std::string_view mensagem, const TParametrosMsg& msgParams) {
  MessageDlg(mensagem, msgParams, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK});
}

void TVXLinguas::Erro(std::string_view mensagem) {
  Erro(mensagem, {});
}

void TVXLinguas::Erro(std::string_view mensagem, const TParametrosMsg& msgParams) {
  MessageDlg(mensagem, msgParams, TMsgDlgType::mtError, {TMsgDlgBtn::mbOK});
}

void TVXLinguas::ErroBancoDados(const std::exception& excecao) {
  ErroBancoDados(excecao.what());
}

void TVXLinguas::ErroBancoDados(std::string_view mensagemErro) {
  // The database text goes in as a parameter after the template is translated, so it is shown as
  // received.
  Erro("Erro ao salvar registros no banco de dados!\rErro: %s", {mensagemErro});
}

void TVXLinguas::MostrarPronto(TMsgDlgType tipo, std::string_view texto) {
  // Built with an empty message so that only the title and buttons are translated; the given text
  // then replaces it with only its line marks converted.
  TDialogo dialogo = MontarDialogo(tipo, {}, {}, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK, true);
  dialogo.Texto = TrocarMarcasLinha(texto);
  Finalizar(dialogo);
  Dialogos().Mostrar(dialogo);
}

void TVXLinguas::Informar(std::string_view mensagem) {
  Informar(mensagem, {});
}

void TVXLinguas::Informar(std::string_view mensagem, const TParametrosMsg& msgParams) {
  MessageDlg(mensagem, msgParams, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK});
}

void TVXLinguas::Concluido() {
  Informar("Concluído!");
}

void TVXLinguas::NenhumDado() {
  Informar("Nenhum registro foi encontrado.");
}

void TVXLinguas::MensErroCpd() {
  Exclamar(
      "Ocorreu um erro durante a execução do procedimento. Informe a mensagem do erro ao T.I.");
}

TModalResult TVXLinguas::Escolher(std::string_view psMensagem, const TParametrosMsg& msgParams,
                                  TMsgDlgButtons buttons,
                                  const std::vector<std::string>& psTextoButton,
                                  TMsgDlgBtn defaultButton) {
  TDialogo dialogo = MontarDialogo(TMsgDlgType::mtConfirmation, psMensagem, msgParams, buttons,
                                   defaultButton, true);
  dialogo.Titulo = ObtenhaTextoNoIdioma("Escolha");
  dialogo.IconesBorda = false;
  dialogo.Posicao = TPosicaoDialogo::CentroTela;
  // Custom captions go to the buttons in the order EmOrdem produced them; extra texts or extra
  // buttons stay unpaired.
  for (std::size_t i = 0; i < dialogo.Botoes.size() && i < psTextoButton.size(); ++i) {
    TBotaoDialogo& botao = dialogo.Botoes[i];
    botao.Caption = ObtenhaTextoNoIdioma(psTextoButton[i]);
    // The length is counted in characters without '&', before Finalizar adds accelerators; longer
    // captions wrap and get a taller button.
    if (ContarCaracteres(SemEComercial(botao.Caption)) > kMaxCaptionSemQuebra) {
      botao.QuebraLinha = true;
      botao.Altura = kAlturaBotaoQuebrado;
    }
  }
  Finalizar(dialogo);
  return Dialogos().Mostrar(dialogo);
}

TModalResult TVXLinguas::Escolher(std::string_view psTitulo, std::string_view psMensagem,
                                  const TParametrosMsg& msgParams, std::string_view psOpcao1,
                                  std::string_view psOpcao2) {
  // With no OK in this set, BotaoPadraoDe makes Yes the default.
  const TMsgDlgButtons botoes{TMsgDlgBtn::mbYes, TMsgDlgBtn::mbNo, TMsgDlgBtn::mbCancel};
  TDialogo dialogo = MontarDialogo(TMsgDlgType::mtConfirmation, psMensagem, msgParams, botoes,
                                   BotaoPadraoDe(botoes), true);
  dialogo.Titulo = ObtenhaTextoNoIdioma(psTitulo);
  dialogo.IconesBorda = false;
  dialogo.Posicao = TPosicaoDialogo::CentroTela;
  for (auto& botao : dialogo.Botoes) {
    if (botao.Tipo == TMsgDlgBtn::mbYes) {
      botao.Caption = ObtenhaTextoNoIdioma(psOpcao1);
    } else if (botao.Tipo == TMsgDlgBtn::mbNo) {
      botao.Caption = ObtenhaTextoNoIdioma(psOpcao2);
    } else {
      botao.Caption = ObtenhaTextoNoIdioma("Cancelar");
    }
  }
  Finalizar(dialogo);
  return Dialogos().Mostrar(dialogo);
}

std::string TVXLinguas::InputBox(std::string_view psTitulo, std::string_view psLabel,
                                 std::string_view psValorDefault) {
  TEntradaTexto entrada{ObtenhaTextoNoIdioma(psTitulo), ObtenhaTextoNoIdioma(psLabel),
                        std::string(psValorDefault)};
  const auto resposta = Dialogos().PedirTexto(entrada);
  // A cancelled entry falls back to the default; either result is trimmed, and the default itself
  // is not translated.
  return std::string(Aparar(resposta.value_or(entrada.ValorPadrao)));
}

int TVXLinguas::InputBox(std::string_view psTitulo, std::string_view psLabel, int psValorDefault) {
  const std::string resposta = InputBox(psTitulo, psLabel, std::to_string(psValorDefault));
  std::string_view numero = resposta;
  // The leading '+' is removed because from_chars does not accept it, so "+42" gives 42.
  if (numero.starts_with('+')) {
    numero.remove_prefix(1);
  }
  int valor = 0;
  const auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
  // Empty, partial ("4x") or out-of-range input returns the default instead of a partial value.
  if (numero.empty() || erro != std::errc() || fim != numero.data() + numero.size()) {
    return psValorDefault;
  }
  return valor;
}

DateTime TVXLinguas::InputBox(std::string_view psTitulo, std::string_view psLabel,
                              const DateTime& psValorDefault) {
  const std::string resposta = InputBox(psTitulo, psLabel, FormatarDataCurta(psValorDefault));
  // Text that is not a valid date in the short format in force returns the default.
  return LerDataCurta(resposta).value_or(psValorDefault);
}

}  // namespace vx::framework
