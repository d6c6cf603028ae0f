/*
 * Gathers a description of the machine running the routine and serializes it as JSON.
 * ColetarInfoMachine reads the CPU, memory and OS-release text files under the probe's root
 * folder. Small parsers turn that text into numbers and names. TSondasEquipamento supplies the
 * parts that need live calls: host name, address, environment, default HTML application and a
 * program's version. Sistema() fills those probes from the real process, and InfoMachineJson
 * writes the result as one compact line with its keys in a fixed order.
 */
#include "vxframework/services/InformacoesEquipamento.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <utility>
#include <vector>

// The environment handed unchanged to every program Saida spawns.
extern char** environ;

namespace vx::framework {

namespace {

// The most characters IdiomaDeEntrada keeps, counted as UTF-8 code points rather than bytes.
constexpr std::size_t kMaxIdioma = 100;

// Trims spaces, tabs, CR and LF from both ends; a text made only of these yields an empty view.
std::string_view Aparar(std::string_view texto) {
  const auto inicio = texto.find_first_not_of(" \t\r\n");
  if (inicio == std::string_view::npos) {
    return {};
  }
  const auto fim = texto.find_last_not_of(" \t\r\n");
  return texto.substr(inicio, fim - inicio + 1);
}

// Returns an empty text when the file cannot be opened, so a missing file reads the same as an
// empty one and callers fall back on their next source.
std::string LerArquivo(const std::filesystem::path& caminho) {
  std::ifstream entrada(caminho, std::ios::binary);
  if (!entrada) {
    return {};
  }
  return std::string(std::istreambuf_iterator<char>(entrada), std::istreambuf_iterator<char>());
}

// Drops the root of `caminho` before joining, so "/proc/cpuinfo" lands inside `raiz` instead of
// replacing it.
std::filesystem::path SobARaiz(const std::filesystem::path& raiz, std::string_view caminho) {
  return raiz / std::filesystem::path(caminho).relative_path();
}

// Calls `cada` with the key and value of every "key : value" line.
template <typename F>
void ParaCadaCampo(std::string_view texto, char separador, F&& cada) {
  while (!texto.empty()) {
    const auto fim = texto.find('\n');
    const std::string_view linha = texto.substr(0, fim);
    texto = fim == std::string_view::npos ? std::string_view{} : texto.substr(fim + 1);
    // Splits at the first separator only, so a value may itself hold the separator; lines without
    // one are skipped.
    const auto pos = linha.find(separador);
    if (pos != std::string_view::npos) {
      cada(Aparar(linha.substr(0, pos)), Aparar(linha.substr(pos + 1)));
    }
  }
}

// Removes one pair of matching quotes, either double or single. A lone or mismatched quote is
// kept, so "'x\"" stays as written.
std::string Desaspar(std::string_view valor) {
  if (valor.size() >= 2 && (valor.front() == '"' || valor.front() == '\'') &&
      valor.back() == valor.front()) {
    valor = valor.substr(1, valor.size() - 2);
  }
  return std::string(valor);
}

std::optional<double> Numero(std::string_view texto) {
  double valor = 0;
  const auto [fim, erro] = std::from_chars(texto.data(), texto.data() + texto.size(), valor);
  // Succeeds when a number opens the text, even with text after it: "2.40GHz" gives 2.4, while
  // "GHz" gives none.
  if (erro != std::errc() || fim == texto.data()) {
    return std::nullopt;
  }
  return valor;
}

// Cuts a UTF-8 text to at most `maximo` characters.
std::string AteCaracteres(std::string texto, std::size_t maximo) {
  std::size_t caracteres = 0;
  for (std::size_t i = 0; i < texto.size(); ++i) {
    // Only lead bytes count as characters (continuation bytes are 10xxxxxx). With maximo 2, "abc"
    // is cut at the third lead byte, leaving "ab", and a multibyte character is never split.
    if ((static_cast<unsigned char>(texto[i]) & 0xC0) != 0x80 && caracteres++ == maximo) {
      texto.resize(i);
      break;
    }
  }
  return texto;
}

// The words of a command line; quotes hold spaces and are taken away.
std::vector<std::string> Palavras(std::string_view linha) {
  std::vector<std::string> palavras;
  std::string atual;
  bool temPalavra = false;
  char aspas = 0;
  // A quote opens a word even when nothing follows, so '' gives an empty word. Quotes inside a
  // word join it: a"b c"d gives "ab cd".
  for (const char c : linha) {
    if (aspas != 0) {
      if (c == aspas) {
        aspas = 0;
      } else {
        atual += c;
      }
    } else if (c == '"' || c == '\'') {
      aspas = c;
      temPalavra = true;
    } else if (c == ' ' || c == '\t') {
      if (temPalavra) {
        palavras.push_back(std::move(atual));
        atual.clear();
        temPalavra = false;
      }
    } else {
      atual += c;
      temPalavra = true;
    }
  }
  if (temPalavra) {
    palavras.push_back(std::move(atual));
  }
  return palavras;
}

// Runs a program found along PATH, without a shell, and returns its
// standard output when it ends with status 0.
std::optional<std::string> Saida(const std::vector<std::string>& argumentos) {
  int canal[2];
  // O_CLOEXEC keeps both pipe ends out of the child. The dup2 copy onto descriptor 1 does not
  // carry the flag, so it alone stays open there.
  if (pipe2(canal, O_CLOEXEC) != 0) {
    return std::nullopt;
  }
  posix_spawn_file_actions_t acoes;
  posix_spawn_file_actions_init(&acoes);
  // Standard input and standard error go to /dev/null, so the program cannot wait on the routine's
  // terminal or write on its error stream.
  posix_spawn_file_actions_addopen(&acoes, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&acoes, canal[1], 1);
  posix_spawn_file_actions_addopen(&acoes, 2, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argumento : argumentos) {
    argv.push_back(const_cast<char*>(argumento.c_str()));
  }
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int erro = posix_spawnp(&pid, argv[0], &acoes, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&acoes);
  // The parent's copy of the write end must be closed here, or read would never see end of file
  // after the child exits.
  close(canal[1]);
  if (erro != 0) {
    close(canal[0]);
    return std::nullopt;
  }
  std::string saida;
  std::array<char, 4096> bloco{};
  // Reads until end of file and retries only when a signal interrupts the read. Any other read
  // error ends the loop with the output gathered so far.
  for (;;) {
    const ssize_t lidos = read(canal[0], bloco.data(), bloco.size());
    if (lidos > 0) {
      saida.append(bloco.data(), static_cast<std::size_t>(lidos));
    } else if (lidos == 0 || errno != EINTR) {
      break;
    }
  }
  close(canal[0]);
  int estado = 0;
  while (waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
  }
  // A non-zero exit or a death by signal discards whatever output was read.
  if (!WIFEXITED(estado) || WEXITSTATUS(estado) != 0) {
    return std::nullopt;
  }
  return saida;
}

std::string NomeDoComputador() {
  std::array<char, 256> nome{};
  // The buffer is zeroed and one byte shorter is passed, so the name stays terminated even when it
  // is truncated.
  if (gethostname(nome.data(), nome.size() - 1) != 0) {
    return {};
  }
  return nome.data();
}

// Skips loopback, down interfaces and entries without an address. The first IPv4 address is
// preferred; the first IPv6 address is used only when there is no IPv4 one, else the result is
// empty.
std::string PrimeiroEndereco() {
  ifaddrs* lista = nullptr;
  if (getifaddrs(&lista) != 0) {
    return {};
  }
  std::string ipv4;
  std::string ipv6;
  for (const ifaddrs* item = lista; item != nullptr; item = item->ifa_next) {
    if (item->ifa_addr == nullptr || (item->ifa_flags & IFF_LOOPBACK) != 0 ||
        (item->ifa_flags & IFF_UP) == 0) {
      continue;
    }
    std::array<char, INET6_ADDRSTRLEN> texto{};
    if (item->ifa_addr->sa_family == AF_INET && ipv4.empty()) {
      const auto* endereco = reinterpret_cast<const sockaddr_in*>(item->ifa_addr);
      if (inet_ntop(AF_INET, &endereco->sin_addr, texto.data(), texto.size()) != nullptr) {
        ipv4 = texto.data();
      }
    } else if (item->ifa_addr->sa_family == AF_INET6 && ipv6.empty()) {
      const auto* endereco = reinterpret_cast<const sockaddr_in6*>(item->ifa_addr);
      if (inet_ntop(AF_INET6, &endereco->sin6_addr, texto.data(), texto.size()) != nullptr) {
        ipv6 = texto.data();
      }
    }
  }
  freeifaddrs(lista);
  return ipv4.empty() ? ipv6 : ipv4;
}

std::string VersaoDoPacote(const std::string& programa) {
  std::string caminho = programa;
  // A bare name is looked up along PATH, or along "/usr/bin:/bin" when PATH is unset. The first
  // executable match is taken, and no match gives no version.
  if (programa.find('/') == std::string::npos) {
    const char* path = std::getenv("PATH");
    std::istringstream pastas(path != nullptr ? path : "/usr/bin:/bin");
    std::string pasta;
    caminho.clear();
    while (std::getline(pastas, pasta, ':')) {
      const std::filesystem::path candidato = std::filesystem::path(pasta) / programa;
      if (!pasta.empty() && access(candidato.c_str(), X_OK) == 0) {
        caminho = candidato.string();
        break;
      }
    }
    if (caminho.empty()) {
      return {};
    }
  }
  // "firefox-esr: /usr/bin/firefox-esr" (or "pkg:arch: path"); a path
  // through a link (/bin on a merged /usr, /etc/alternatives) is known by
  // its target.
  std::optional<std::string> dono = Saida({"dpkg", "-S", caminho});
  std::error_code erro;
  const std::filesystem::path alvo = std::filesystem::canonical(caminho, erro);
  // The canonical target is asked about only when the given path has no owner and differs from its
  // target.
  if (!dono && !erro && alvo != caminho) {
    dono = Saida({"dpkg", "-S", alvo.string()});
  }
  if (!dono) {
    return {};
  }
  std::string pacote;
  std::istringstream linhas(*dono);
  std::string linha;
  // Diversion lines are skipped. The name ends at ": " or at the first comma, so "a, b: /path"
  // gives "a".
  while (pacote.empty() && std::getline(linhas, linha)) {
    const auto separador = linha.find(": ");
    if (!linha.starts_with("diversion ") && separador != std::string::npos) {
      pacote = linha.substr(0, std::min(separador, linha.find(',')));
    }
  }
  if (pacote.empty()) {
    return {};
  }
  // The version text is trimmed; a failing query gives an empty version.
  const auto versao = Saida({"dpkg-query", "-W", "-f", "${Version}", pacote});
  return versao ? std::string(Aparar(*versao)) : std::string();
}

// The folders where desktop entries live, in the order they are looked up.
std::vector<std::filesystem::path> PastasAplicativos(const TSondasEquipamento& sondas) {
  std::vector<std::filesystem::path> pastas;
  const auto ambiente = [&](const std::string& nome) -> std::string {
    if (!sondas.Ambiente) {
      return {};
    }
    return sondas.Ambiente(nome).value_or("");
  };
  // User data comes first: XDG_DATA_HOME, else HOME plus "/.local/share". Without an Ambiente
  // probe neither is found.
  std::string dadosUsuario = ambiente("XDG_DATA_HOME");
  if (dadosUsuario.empty() && !ambiente("HOME").empty()) {
    dadosUsuario = ambiente("HOME") + "/.local/share";
  }
  if (!dadosUsuario.empty()) {
    pastas.push_back(SobARaiz(sondas.Raiz, dadosUsuario) / "applications");
  }
  // Unset or empty XDG_DATA_DIRS falls back to the two system folders; empty entries in the list
  // are skipped.
  std::string dados = ambiente("XDG_DATA_DIRS");
  if (dados.empty()) {
    dados = "/usr/local/share:/usr/share";
  }
  std::istringstream lista(dados);
  std::string pasta;
  while (std::getline(lista, pasta, ':')) {
    if (!pasta.empty()) {
      pastas.push_back(SobARaiz(sondas.Raiz, pasta) / "applications");
    }
  }
  return pastas;
}

// The first folder whose entry yields a program wins. With none, the name is the desktop id
// without ".desktop", and the version is left empty.
TBrowserInformation NavegadorPadrao(const TSondasEquipamento& sondas) {
  const std::string entrada = sondas.AplicativoHtml ? sondas.AplicativoHtml() : std::string();
  if (entrada.empty()) {
    return {};
  }
  std::string programa;
  for (const auto& pasta : PastasAplicativos(sondas)) {
    // An id's dashes may stand for subfolders ("kde-konqueror.desktop").
    std::string texto = LerArquivo(pasta / entrada);
    if (texto.empty()) {
      std::string subpasta = entrada;
      std::replace(subpasta.begin(), subpasta.end(), '-', '/');
      texto = LerArquivo(pasta / subpasta);
    }
    programa = ProgramaDaEntrada(texto);
    if (!programa.empty()) {
      break;
    }
  }
  TBrowserInformation navegador;
  if (programa.empty()) {
    navegador.Name = entrada.ends_with(".desktop")
                         ? entrada.substr(0, entrada.size() - std::string_view(".desktop").size())
                         : entrada;
    return navegador;
  }
  navegador.Name = std::filesystem::path(programa).filename().string();
  navegador.Version = sondas.VersaoPrograma ? sondas.VersaoPrograma(programa) : std::string();
  return navegador;
}

// The keyboard layout is tried before the locale. LC_ALL is read before LANG, and each is used
// only if NomeIdioma gives it a name.
std::string IdiomaDeEntrada(const TSondasEquipamento& sondas) {
  std::string layout;
  ParaCadaCampo(LerArquivo(SobARaiz(sondas.Raiz, "/etc/default/keyboard")), '=',
                [&](std::string_view chave, std::string_view valor) {
                  if (chave == "XKBLAYOUT") {
                    layout = Desaspar(valor);
                  }
                });
  std::string nome = NomeIdioma(layout);
  if (nome.empty() && sondas.Ambiente) {
    for (const char* variavel : {"LC_ALL", "LANG"}) {
      nome = NomeIdioma(sondas.Ambiente(variavel).value_or(""));
      if (!nome.empty()) {
        break;
      }
    }
  }
  return AteCaracteres(std::move(nome), kMaxIdioma);
}

}  // namespace

// Takes the PRETTY_NAME value without its quotes; a later PRETTY_NAME line replaces an earlier
// one.
std::string NomeSistemaOperacional(std::string_view osRelease) {
  std::string nome;
  ParaCadaCampo(osRelease, '=', [&](std::string_view chave, std::string_view valor) {
    if (chave == "PRETTY_NAME") {
      nome = Desaspar(valor);
    }
  });
  return nome;
}

double MemoriaTotalMb(std::string_view meminfo) {
  double megas = 0;
  ParaCadaCampo(meminfo, ':', [&](std::string_view chave, std::string_view valor) {
    if (chave == "MemTotal") {
      std::uint64_t kb = 0;
      std::from_chars(valor.data(), valor.data() + valor.size(), kb);
      // Integer division drops the remainder, so 16303520 kB gives 15921 MB.
      megas = static_cast<double>(kb / 1024);
    }
  });
  return megas;
}

// Counts distinct (physical id, core id) pairs, so two sockets of four hyperthreaded cores give 8,
// not 16. The physical id is reset at each processor line. With no core id lines, the count of
// processor lines is used instead.
std::int32_t NucleosFisicos(std::string_view cpuinfo) {
  std::set<std::pair<std::string, std::string>> nucleos;
  std::int32_t processadores = 0;
  std::string fisico;
  ParaCadaCampo(cpuinfo, ':', [&](std::string_view chave, std::string_view valor) {
    if (chave == "processor") {
      ++processadores;
      fisico.clear();
    } else if (chave == "physical id") {
      fisico = valor;
    } else if (chave == "core id") {
      nucleos.emplace(fisico, valor);
    }
  });
  return nucleos.empty() ? processadores : static_cast<std::int32_t>(nucleos.size());
}

std::string ModeloProcessador(std::string_view cpuinfo) {
  std::string modelo;
  ParaCadaCampo(cpuinfo, ':', [&](std::string_view chave, std::string_view valor) {
    if (modelo.empty() && chave == "model name") {
      modelo = valor;
    }
  });
  return modelo;
}

// The sources are tried in order: the cpufreq maximum in kHz ("3600000" gives 3600), then the
// model's "@ 2.40GHz" (2400), then the first "cpu MHz" value. A zero or unreadable value passes to
// the next source.
std::int32_t ClockMhz(std::string_view maxFreqKhz, std::string_view cpuinfo) {
  if (const auto khz = Numero(Aparar(maxFreqKhz)); khz && *khz > 0) {
    return static_cast<std::int32_t>(std::lround(*khz / 1000));
  }
  const std::string modelo = ModeloProcessador(cpuinfo);
  const auto arroba = modelo.rfind('@');
  if (arroba != std::string::npos) {
    const std::string_view resto = Aparar(std::string_view(modelo).substr(arroba + 1));
    const auto valor = Numero(resto);
    if (valor && *valor > 0) {
      const bool giga = resto.find("GHz") != std::string_view::npos;
      return static_cast<std::int32_t>(std::lround(giga ? *valor * 1000 : *valor));
    }
  }
  std::int32_t mhz = 0;
  ParaCadaCampo(cpuinfo, ':', [&](std::string_view chave, std::string_view valor) {
    if (mhz == 0 && chave == "cpu MHz") {
      mhz = static_cast<std::int32_t>(std::lround(Numero(valor).value_or(0)));
    }
  });
  return mhz;
}

// Maps a keyboard layout or a locale to an English language name through a fixed table.
std::string NomeIdioma(std::string_view layoutOuLocale) {
  static const std::array<std::pair<std::string_view, std::string_view>, 26> kNomes{{
      {"br", "Portuguese (Brazil)"},
      {"pt_BR", "Portuguese (Brazil)"},
      {"pt", "Portuguese (Portugal)"},
      {"pt_PT", "Portuguese (Portugal)"},
      {"us", "English (United States)"},
      {"en_US", "English (United States)"},
      {"gb", "English (United Kingdom)"},
      {"en_GB", "English (United Kingdom)"},
      {"es", "Spanish (Spain)"},
      {"es_ES", "Spanish (Spain)"},
      {"latam", "Spanish (Latin America)"},
      {"es_AR", "Spanish (Argentina)"},
      {"es_MX", "Spanish (Mexico)"},
      {"es_CL", "Spanish (Chile)"},
      {"es_CO", "Spanish (Colombia)"},
      {"es_PY", "Spanish (Paraguay)"},
      {"es_UY", "Spanish (Uruguay)"},
      {"fr", "French (France)"},
      {"fr_FR", "French (France)"},
      {"de", "German (Germany)"},
      {"de_DE", "German (Germany)"},
      {"it", "Italian (Italy)"},
      {"it_IT", "Italian (Italy)"},
      {"ca", "French (Canada)"},
      {"fr_CA", "French (Canada)"},
      {"en_CA", "English (Canada)"},
  }};
  std::string_view codigo = Aparar(layoutOuLocale);
  // For example, "pt_BR.UTF-8" is cut to "pt_BR" and gives "Portuguese (Brazil)", and "br,us" is
  // cut to "br".
  codigo = codigo.substr(0, codigo.find(','));            // first of several layouts
  codigo = codigo.substr(0, codigo.find_first_of(".@"));  // no charset or modifier
  if (codigo.empty() || codigo == "C" || codigo == "POSIX") {
    return {};
  }
  for (const auto& [chave, nome] : kNomes) {
    if (chave == codigo) {
      return std::string(nome);
    }
  }
  // A code the table does not know is returned as it is, not as an empty name.
  return std::string(codigo);
}

// Only the first Exec= line inside a [Desktop Entry] section counts; a later section header ends
// the search in that section.
std::string ProgramaDaEntrada(std::string_view desktopEntry) {
  bool naSecao = false;
  std::string exec;
  while (!desktopEntry.empty() && exec.empty()) {
    const auto fim = desktopEntry.find('\n');
    const std::string_view linha = Aparar(desktopEntry.substr(0, fim));
    desktopEntry =
        fim == std::string_view::npos ? std::string_view{} : desktopEntry.substr(fim + 1);
    if (linha.starts_with('[')) {
      naSecao = linha == "[Desktop Entry]";
    } else if (naSecao && linha.starts_with("Exec=")) {
      exec = Aparar(linha.substr(5));
    }
  }
  // A leading "env" and the NAME=value words after it are skipped. "env GDK_BACKEND=x11
  // /usr/bin/firefox %u" gives "/usr/bin/firefox".
  bool depoisDeEnv = false;
  for (const std::string& palavra : Palavras(exec)) {
    if (!depoisDeEnv && palavra == "env") {
      depoisDeEnv = true;
      continue;
    }
    if (depoisDeEnv && palavra.find('=') != std::string::npos) {
      continue;
    }
    return palavra;
  }
  return {};
}

// Probes of the running process. Raiz keeps its default, and the default HTML application is asked
// of xdg-mime.
TSondasEquipamento TSondasEquipamento::Sistema() {
  TSondasEquipamento sondas;
  sondas.NomeComputador = NomeDoComputador;
  sondas.EnderecoIp = PrimeiroEndereco;
  sondas.Ambiente = [](const std::string& nome) -> std::optional<std::string> {
    const char* valor = std::getenv(nome.c_str());
    return valor != nullptr ? std::optional<std::string>(valor) : std::nullopt;
  };
  sondas.AplicativoHtml = [] {
    const auto saida = Saida({"xdg-mime", "query", "default", "text/html"});
    return saida ? std::string(Aparar(*saida)) : std::string();
  };
  sondas.VersaoPrograma = VersaoDoPacote;
  return sondas;
}

TInfoMachine ColetarInfoMachine(const TSondasEquipamento& sondas) {
  const std::string cpuinfo = LerArquivo(SobARaiz(sondas.Raiz, "/proc/cpuinfo"));
  TInfoMachine info;
  info.LocalComputerName = sondas.NomeComputador ? sondas.NomeComputador() : std::string();
  info.OperationSystem =
      NomeSistemaOperacional(LerArquivo(SobARaiz(sondas.Raiz, "/etc/os-release")));
  // /usr/lib/os-release is read only when /etc/os-release gives no pretty name.
  if (info.OperationSystem.empty()) {
    info.OperationSystem =
        NomeSistemaOperacional(LerArquivo(SobARaiz(sondas.Raiz, "/usr/lib/os-release")));
  }
  info.Memory = MemoriaTotalMb(LerArquivo(SobARaiz(sondas.Raiz, "/proc/meminfo")));
  info.Processor = NucleosFisicos(cpuinfo);
  info.Clock = ClockMhz(
      LerArquivo(SobARaiz(sondas.Raiz, "/sys/devices/system/cpu/cpu0/cpufreq/cpuinfo_max_freq")),
      cpuinfo);
  info.ProcessorModel = ModeloProcessador(cpuinfo);
  info.IPAddress = sondas.EnderecoIp ? sondas.EnderecoIp() : std::string();
  info.Idioma = IdiomaDeEntrada(sondas);
  const TBrowserInformation navegador = NavegadorPadrao(sondas);
  info.Browser = navegador.Name;
  info.BrowserVersion = navegador.Version;
  return info;
}

std::string InfoMachineJson(const TInfoMachine& info) {
  nlohmann::ordered_json json;
  json["LocalComputerName"] = info.LocalComputerName;
  json["OperationSystem"] = info.OperationSystem;
  // Whole megabytes: written without a fraction.
  json["Memory"] = static_cast<std::int64_t>(info.Memory);
  json["Processor"] = info.Processor;
  json["Clock"] = info.Clock;
  json["ProcessorModel"] = info.ProcessorModel;
  json["IPAddress"] = info.IPAddress;
  json["Idioma"] = info.Idioma;
  json["Browser"] = info.Browser;
  json["BrowserVersion"] = info.BrowserVersion;
  // The -1 indent gives one compact line, and the ordered JSON keeps keys in insertion order.
  // Invalid UTF-8 is replaced, not thrown.
  return json.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace vx::framework
