#pragma once

// Helpers of the queue pass tests: an ERP database with the integration
// tables, the AT&M simulator on loopback, a scripted AT&M for answer shapes
// the simulator never gives, a recording progress indicator and a locale
// whose decimal separator is a comma.

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <locale>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "AtmSimulator.h"
#include "atm/AtemWebService.h"
#include "erp-sample/ErpSample.h"
#include "queue/AtemAverbacaoFiltroModel.h"
#include "service/DmPrincipal.h"
#include "support/TestDatabase.h"
#include "vxframework/db/Query.h"
#include "vxframework/platform/Evolucao.h"

namespace vx::test {

inline std::string LerArquivo(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A folder of its own, removed at the end.
class PastaTemporaria {
 public:
  PastaTemporaria() {
    std::string pattern = (std::filesystem::temp_directory_path() / "vx-qpass-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    FPath = pattern;
  }
  ~PastaTemporaria() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  PastaTemporaria(const PastaTemporaria&) = delete;
  PastaTemporaria& operator=(const PastaTemporaria&) = delete;
  const std::filesystem::path& Path() const { return FPath; }

 private:
  std::filesystem::path FPath;
};

// An AT&M stand-in on loopback that serves the real service description and
// answers every call with the result element set by the test, inside the
// envelope AT&M writes.
class AtmRoteirizado {
 public:
  AtmRoteirizado() {
    FServer.Get("/20/index.soap", [this](const httplib::Request&, httplib::Response& res) {
      ++FWsdl;
      res.set_content(sim::WsdlDocument(Endpoint()), "text/xml; charset=utf-8");
    });
    FServer.new_task_queue = [] { return new httplib::ThreadPool(32); };
    // An idle kept-alive connection holds its thread this long, and stop()
    // waits for it.
    FServer.set_keep_alive_timeout(1);
    FServer.Post("/20/index.soap", [this](const httplib::Request& req, httplib::Response& res) {
      ++FSoap;
      const std::string codatm = Entre(req.body, "<codatm>", "</codatm>");
      {
        std::lock_guard lock(FMutex);
        const int agora = ++FEmVoo[codatm];
        FMaximoPorCodigo[codatm] = std::max(FMaximoPorCodigo[codatm], agora);
        FMaximo = std::max(FMaximo, ++FTotalEmVoo);
      }
      std::this_thread::sleep_for(FAtraso);
      {
        std::lock_guard lock(FMutex);
        --FEmVoo[codatm];
        --FTotalEmVoo;
      }
      std::string operacao =
          req.body.find("averbaCTe>") != std::string::npos ? "averbaCTe" : "averbaNFe";
      std::string resultado;
      {
        std::lock_guard lock(FMutex);
        resultado = FResultado;
        FOperacoes.push_back(operacao);
      }
      res.set_content(
          "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
          "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
          "xmlns:ns1=\"urn:ATMWebSvr\"><SOAP-ENV:Body><ns1:" +
              operacao + "Response>" + resultado + "</ns1:" + operacao +
              "Response></SOAP-ENV:Body></SOAP-ENV:Envelope>\n",
          "text/xml; charset=utf-8");
    });
    FPort = FServer.bind_to_any_port("127.0.0.1");
    if (FPort <= 0) {
      throw std::runtime_error("no free port for the scripted AT&M");
    }
    FThread = std::thread([this] { FServer.listen_after_bind(); });
    for (int i = 0; i < 5000 && !FServer.is_running(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  ~AtmRoteirizado() {
    FServer.stop();
    FThread.join();
  }
  AtmRoteirizado(const AtmRoteirizado&) = delete;
  AtmRoteirizado& operator=(const AtmRoteirizado&) = delete;

  std::string Endpoint() const {
    return "http://127.0.0.1:" + std::to_string(FPort) + "/20/index.soap";
  }
  std::string WsdlUrl() const { return Endpoint() + "?wsdl"; }
  // What the operation's response element holds from now on.
  void Responder(std::string resultado) {
    std::lock_guard lock(FMutex);
    FResultado = std::move(resultado);
  }
  int WsdlRequests() const { return FWsdl; }
  int SoapRequests() const { return FSoap; }
  // Each answer waits this long (set before the calls).
  void Atraso(std::chrono::milliseconds atraso) { FAtraso = atraso; }
  // The most calls that were in flight at once, in all and for one codatm.
  int MaximoEmVoo() {
    std::lock_guard lock(FMutex);
    return FMaximo;
  }
  int MaximoEmVoo(const std::string& codatm) {
    std::lock_guard lock(FMutex);
    return FMaximoPorCodigo[codatm];
  }

 private:
  static std::string Entre(const std::string& texto, const std::string& a, const std::string& b) {
    const std::size_t inicio = texto.find(a);
    if (inicio == std::string::npos) {
      return {};
    }
    const std::size_t fim = texto.find(b, inicio + a.size());
    return fim == std::string::npos ? std::string()
                                    : texto.substr(inicio + a.size(), fim - inicio - a.size());
  }

  httplib::Server FServer;
  std::thread FThread;
  int FPort = 0;
  std::atomic<int> FWsdl{0};
  std::atomic<int> FSoap{0};
  std::mutex FMutex;
  std::string FResultado;
  std::vector<std::string> FOperacoes;
  std::chrono::milliseconds FAtraso{0};
  std::map<std::string, int> FEmVoo;
  std::map<std::string, int> FMaximoPorCodigo;
  int FTotalEmVoo = 0;
  int FMaximo = 0;
};

class EvolucaoGravada : public TEvolucao {
 public:
  void SetMin(int value) override { Min = value; }
  void SetMax(int value) override { Max = value; }
  void SetPosition(int value) override { Posicao = value; }
  void StepBy(int delta) override { Posicao += delta; }
  int Min = -1;
  int Max = -1;
  int Posicao = -1;
};

// While alive, the process's C and C++ locales read and write numbers with a
// decimal comma (pt_BR). The locale is compiled into a scratch folder when
// the system has none installed.
class LocaleComVirgula {
 public:
  LocaleComVirgula() {
    FAnteriorC = std::setlocale(LC_ALL, nullptr);
    FAnteriorCpp = std::locale();
    if (std::setlocale(LC_ALL, "pt_BR.UTF-8") == nullptr) {
      static const std::optional<std::string> pasta = Compilar();
      if (pasta) {
        ::setenv("LOCPATH", pasta->c_str(), 1);
        std::setlocale(LC_ALL, "pt_BR.UTF-8");
      }
    }
    std::locale::global(std::locale(std::locale::classic(), new Virgula));
  }
  ~LocaleComVirgula() {
    std::setlocale(LC_ALL, FAnteriorC.c_str());
    std::locale::global(FAnteriorCpp);
  }
  LocaleComVirgula(const LocaleComVirgula&) = delete;
  LocaleComVirgula& operator=(const LocaleComVirgula&) = delete;

  static char SeparadorDecimalC() { return *std::localeconv()->decimal_point; }

 private:
  struct Virgula : std::numpunct<char> {
    char do_decimal_point() const override { return ','; }
    char do_thousands_sep() const override { return '.'; }
  };
  static std::optional<std::string> Compilar() {
    static PastaTemporaria pasta;
    const std::string comando = "localedef -i pt_BR -f UTF-8 '" +
                                (pasta.Path() / "pt_BR.UTF-8").string() + "' >/dev/null 2>&1";
    if (std::system(comando.c_str()) != 0) {
      return std::nullopt;
    }
    return pasta.Path().string();
  }

  std::string FAnteriorC;
  std::locale FAnteriorCpp;
};

// A row of the transaction log.
struct LinhaLog {
  std::string TipoEnvio;
  std::string CodErroAtem;  // "NULL" when the column is NULL
  std::string DescricaoErroAtem;
  std::string XmlRetorno;
  std::string CodFilial;
};

// The insurer's columns of an invoice header.
struct Seguro {
  bool Preenchido = false;  // NUMEROAVERBACAO is not NULL
  std::string NumeroAverbacao;
  std::string NumApolice;
  std::string CNPJSeguradora;
  std::string NomeSeguradora;
  double ValorAverbado = 0;
};

// An ERP database with the integration tables, the configuration row, the
// AT&M codes of branches "1" and "2", the AT&M simulator and the shared data
// module writing into a scratch spool folder.
class QueuePassTest : public EngineTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Generates documents: all invoices or all transport documents, all issued
  // or all cancelled, every one inside the filter.
  sample::Summary Gerar(int count, bool transporte, bool cancelado);
  void Enfileirar(double numTransVenda, const std::string& tipoEnvio);
  // One pass with the cycle's filter unless another is given.
  void Processar(TEvolucao* evolucao = nullptr);
  void Processar(const TAtemAverbacaoFiltroModel& filtro, TEvolucao* evolucao = nullptr);
  // AT&M calls the pass keeps in flight at once.
  void Simultaneas(int chamadas) { dm->HTTPRIO1().Settings.ChamadasSimultaneas = chamadas; }
  // Points the configuration at another AT&M address.
  void Endereco(const std::string& wsdl);
  void CodigoAtem(const std::string& codFilial, const std::string& codAtem);

  // Read on a session of its own: what is committed.
  bool NaFila(double numTransVenda, const std::string& tipoEnvio);
  std::vector<LinhaLog> Logs(double numTransVenda);
  Seguro SeguroDe(double numTransVenda);
  void GravarLog(double numTransVenda, const std::string& tipoEnvio, const std::string& codErro);
  void ExecParam(const std::string& sql, double numTransVenda, const std::string& texto = {});

  std::filesystem::path Request(double numTransVenda) const;
  std::filesystem::path Response(double numTransVenda) const;
  // The response file as the log keeps it: the data module's answer text,
  // whose one entry is followed by one more line break.
  std::string RespostaLogada(double numTransVenda) const {
    return LerArquivo(Response(numTransVenda)) + "\r\n";
  }
  // Calls in the simulator's ledger for an access key.
  int ChamadasDe(const std::string& chave) const;

  // The error lines the pass wrote for items it went on after.
  std::vector<std::string> errosDoPasse;
  // What the latest Processar counted (also when it threw).
  TAtemWebService::TResultado resultado;

  std::unique_ptr<PastaTemporaria> spool;
  std::unique_ptr<sim::AtmSimulator> simulador;
  std::unique_ptr<TdmPrincipal> dm;
  std::unique_ptr<db::Session> leitor;
};

}  // namespace vx::test
