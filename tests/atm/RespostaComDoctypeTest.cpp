// AT&M's answers carry no document type declaration: one that does is
// refused whole, its entities neither expanded nor passed on as text.

#include "atm/ATMWebSvrPortType.h"

#include <gtest/gtest.h>

#include <string>

namespace vx {
namespace {

std::string Resposta(const std::string& prologo) {
  return prologo +
         "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\">"
         "<SOAP-ENV:Body><ns1:averbaNFeResponse xmlns:ns1=\"urn:ATMWebSvr\"><return>"
         "<Averbado><DadosSeguro><NumeroAverbacao>1</NumeroAverbacao>"
         "<NomeSeguradora>&lol9;</NomeSeguradora><NumApolice>&xxe;</NumApolice>"
         "</DadosSeguro></Averbado></return></ns1:averbaNFeResponse></SOAP-ENV:Body>"
         "</SOAP-ENV:Envelope>";
}

TEST(RespostaComDoctype, ERecusadaSejaQualForADeclaracao) {
  for (const std::string doctype :
       {"<!DOCTYPE x [<!ENTITY lol \"lol\"><!ENTITY lol9 \"&lol;&lol;\">]>",
        "<!DOCTYPE x [<!ENTITY xxe SYSTEM \"file:///etc/passwd\">]>",
        "<!DOCTYPE SOAP-ENV:Envelope>"}) {
    SCOPED_TRACE(doctype);
    EXPECT_THROW(ATMLerRetorno(Resposta("<?xml version=\"1.0\"?>\n" + doctype)),
                 EATMRespostaComDoctype);
  }
}

}  // namespace
}  // namespace vx
