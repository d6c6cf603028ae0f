/*
 * Shows or changes the single AT&M configuration row. ConfigSet first validates each typed value
 * with default rules. It then merges the given values onto the stored row, or onto an empty model,
 * and validates the merged row against the catalog widths. Finally it inserts or updates in one
 * transaction and re-reads the row for output. The password comes from LerSenha, which hides
 * typing on a terminal through TSemEco.
 */
#include "operator/ComandoConfig.h"

#include "operator/Formatos.h"
#include "schema/AtemConfiguracaoRepository.h"
#include "schema/ValidacaoConfiguracao.h"
#include "vxframework/db/ColumnWidths.h"
#include "vxframework/db/Transaction.h"

#include <termios.h>
#include <unistd.h>

namespace vx::operador {

namespace {

// The terminal's echo off for the life of the object.
class TSemEco {
 public:
  TSemEco() {
    // On a non-terminal, tcgetattr fails, fativo stays false and the destructor restores nothing.
    if (tcgetattr(STDIN_FILENO, &fantes) == 0) {
      termios sem = fantes;
      sem.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      // TCSAFLUSH discards input typed before the change, so nothing typed while echo was still on
      // is read as the password.
      fativo = tcsetattr(STDIN_FILENO, TCSAFLUSH, &sem) == 0;
    }
  }
  ~TSemEco() {
    if (fativo) {
      // Restores exactly the settings saved in the constructor, also when the scope is left by an
      // exception.
      tcsetattr(STDIN_FILENO, TCSANOW, &fantes);
    }
  }
  TSemEco(const TSemEco&) = delete;
  TSemEco& operator=(const TSemEco&) = delete;

 private:
  termios fantes{};
  bool fativo = false;
};

void Mostrar(TSaida& saida, const TAtemConfiguracaoModel& config, const DateTime* agora) {
  std::string ultimo = DataHora(config.UltimoSincronismo());
  if (agora && !config.UltimoSincronismo().IsZero()) {
    // Serials count days, so a difference of 0.25 gives 0.25*86400 = 21600 seconds; adding 0.5
    // rounds to the nearest second. Both callers in this file pass nullptr, so they never add this
    // suffix.
    const auto segundos = static_cast<long long>(
        (agora->ToSerial() - config.UltimoSincronismo().ToSerial()) * 86400.0 + 0.5);
    ultimo += " (" + Duracao(segundos) + " ago)";
  }
  saida.Campos({
      {"address",
       config.EnderecoWebService().empty() ? "(AT&M's own address)" : config.EnderecoWebService()},
      {"user", config.UsuarioWebService()},
      {"password", SenhaMascarada(config.SenhaWebService())},
      {"interval", config.IntervaloSincronismo() == 0
                       ? std::string("0 (idle)")
                       : std::to_string(config.IntervaloSincronismo()) + " min"},
      {"last synchronisation", ultimo.empty() ? "never" : ultimo},
  });
}

}  // namespace

std::string LerSenha(std::istream& in, std::ostream& err, bool terminal) {
  std::string senha;
  bool lida = false;
  if (terminal) {
    // The echo goes off before the prompt shows: nothing typed after the
    // prompt is ever echoed.
    TSemEco semEco;
    err << "AT&M password: " << std::flush;
    lida = static_cast<bool>(std::getline(in, senha));
    // With echo off, the typed Enter leaves no newline, so this ends the prompt line.
    err << '\n';
  } else {
    lida = static_cast<bool>(std::getline(in, senha));
  }
  if (!lida) {
    // An empty line sets an empty password; no line at all is a mistake.
    throw EEntradaInvalida("--password: no line to read on standard input");
  }
  // Drops the carriage return of a CRLF line end, so "abc\r\n" reads as "abc".
  if (!senha.empty() && senha.back() == '\r') {
    senha.pop_back();
  }
  return senha;
}

int ConfigShow(TContexto& contexto) {
  TAtemConfiguracaoRepository repositorio(contexto.Sessao());
  const auto config = repositorio.Buscar();
  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(Json{{"configuration", config ? ConfiguracaoJson(*config) : Json()}});
  } else if (!config) {
    saida.Linha("no configuration row (the service stays idle)");
  } else {
    Mostrar(saida, *config, nullptr);
  }
  return kSucesso;
}

int ConfigSet(TContexto& contexto, const TOpcoesConfig& opcoes) {
  if (!opcoes.endereco && !opcoes.usuario && !opcoes.senha && !opcoes.intervalo) {
    throw EEntradaInvalida(
        "config set: nothing to change (give --address, --user, --password or --interval)");
  }
  // Everything typed is checked before anything is read or written.
  TValidacaoConfiguracao padrao;
  std::optional<std::uint32_t> intervalo;
  if (opcoes.intervalo) {
    // The interval is parsed and range-checked now, before any database access.
    intervalo = TValidacaoConfiguracao::IntervaloSincronismo(*opcoes.intervalo);
  }
  if (opcoes.endereco) {
    padrao.EnderecoWebService(*opcoes.endereco);
  }
  if (opcoes.usuario) {
    padrao.UsuarioWebService(*opcoes.usuario);
  }
  std::optional<std::string> senha;
  if (opcoes.senha) {
    // The prompt and the hidden echo are used only when standard input is a terminal.
    senha = LerSenha(contexto.in(), contexto.err(), isatty(STDIN_FILENO) == 1);
    padrao.SenhaWebService(*senha);
  }

  auto& sessao = contexto.Sessao();
  TAtemConfiguracaoRepository repositorio(sessao);
  const auto atual = repositorio.Buscar();
  // With no stored row, the merge starts from a default model and the save below inserts.
  TAtemConfiguracaoModel config;
  if (atual) {
    config = *atual;
  }
  if (opcoes.endereco) {
    config.SetEnderecoWebService(*opcoes.endereco);
  }
  if (opcoes.usuario) {
    config.SetUsuarioWebService(*opcoes.usuario);
  }
  if (senha) {
    config.SetSenhaWebService(*senha);
  }
  if (intervalo) {
    config.SetIntervaloSincronismo(*intervalo);
  }
  // The merged row is checked again, now against the columns' widths. Values that pass the general
  // rules but do not fit the table are refused before the transaction opens.
  TValidacaoConfiguracao(db::ReadColumnWidths(sessao, "VXINTEGRACAOATEMCONFIG"))
      .Configuracao(config);

  db::Transaction transacao(sessao);
  if (atual) {
    repositorio.Atualizar(config);
  } else {
    repositorio.Salvar(config);
  }
  transacao.Commit();

  // The row is re-read so the output shows it as stored.
  const auto gravada = repositorio.Buscar();
  auto& saida = contexto.saida();
  if (saida.Json()) {
    saida.Documento(Json{{"saved", atual ? "updated" : "inserted"},
                         {"configuration", gravada ? ConfiguracaoJson(*gravada) : Json()}});
  } else {
    saida.Linha(atual ? "configuration updated" : "configuration row inserted");
    if (gravada) {
      Mostrar(saida, *gravada, nullptr);
    }
  }
  return kSucesso;
}

}  // namespace vx::operador
