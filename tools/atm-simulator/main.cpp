// atm-simulator: a local AT&M endorsement service.
//
//   atm-simulator [--host 127.0.0.1] [--port 0] [--cert FILE --key FILE]
//                 [--latency-ms N] [--slow-ms N] [--users FILE]
//
// Prints "listening on HOST:PORT" as its first line and serves until SIGINT
// or SIGTERM.
//
//   GET  /20/index.soap?wsdl          the service description (names this server)
//   POST /20/index.soap               averbaNFe, averbaCTe, declaraMDFe, AddBackMail
//   POST /control?fault=F&count=N     the next N calls get fault F (below) or NONE
//                                     (send a body, even an empty one: curl -d '' ...)
//   GET  /ledger                      the calls answered, as JSON
//   POST /ledger/reset                clears the ledger and the counters
//   GET  /stats                       description and SOAP request counts
//
// Faults: FAULT (SOAP fault), HTTP500, HTML, SLOW, DROP, RESET (the connection
// reset before any answer); odd answers: LATIN1,
// LATIN1NODECL, LATIN1ASUTF8 (ISO-8859-1 declared, undeclared, declared as
// UTF-8), ODD (unusual dhAverbacao and TpDoc), EMPTY (neither Erros nor
// Averbado), BIGDATA (insurer texts too long for the ERP), HUGEVALUE
// (ValorAverbado 1e20), ECHO and ECHOERR (a fault or a refusal repeating the
// password), DOCTYPE (entities in the insurer's data). A codatm with one of
// these names chooses it too.

#include <csignal>
#include <iostream>

#include <CLI/CLI.hpp>

#include "AtmSimulator.h"

int main(int argc, char** argv) {
  CLI::App app{"Local AT&M endorsement service for tests and homologation"};
  vx::sim::SimulatorOptions options;
  int latencyMs = 0;
  long long slowMs = options.SlowDelay.count();
  app.add_option("--host", options.Host, "Address to listen on")->capture_default_str();
  app.add_option("--port", options.Port, "Port (0: a free one, printed on the first line)")
      ->capture_default_str()
      ->check(CLI::Range(0, 65535));
  auto* cert = app.add_option("--cert", options.CertFile, "PEM certificate (enables HTTPS)")
                   ->check(CLI::ExistingFile);
  auto* key = app.add_option("--key", options.KeyFile, "PEM private key")->check(CLI::ExistingFile);
  cert->needs(key);
  key->needs(cert);
  app.add_option("--latency-ms", latencyMs, "Delay before every SOAP answer")
      ->check(CLI::NonNegativeNumber);
  app.add_option("--slow-ms", slowMs, "How long a SLOW answer waits")
      ->capture_default_str()
      ->check(CLI::NonNegativeNumber);
  app.add_option("--users", options.UsersFile,
                 "Accepted users, lines \"usuario;senha;codatm1,codatm2\" (default: all)")
      ->check(CLI::ExistingFile);
  app.footer(vx::sim::SimulatorHelp());
  CLI11_PARSE(app, argc, argv);
  options.Latency = std::chrono::milliseconds(latencyMs);
  options.SlowDelay = std::chrono::milliseconds(slowMs);

  // Block the stop signals in every thread; this one waits for them.
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);

  try {
    vx::sim::AtmSimulator simulator(options);
    const int port = simulator.Start();
    std::cout << "listening on " << options.Host << ":" << port << std::endl;
    std::cout << "WSDL: " << simulator.WsdlUrl() << std::endl;
    int received = 0;
    sigwait(&signals, &received);
    simulator.Stop();
  } catch (const std::exception& e) {
    std::cerr << "atm-simulator: " << e.what() << std::endl;
    return 1;
  }
  return 0;
}
