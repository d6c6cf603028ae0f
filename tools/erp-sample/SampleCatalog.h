#pragma once

// Fictitious companies, places and products for the sample documents. Names
// carry accents and "&" on purpose, so that escaping and code-page handling
// are exercised wherever the documents travel.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace vx::sample {

struct Place {
  std::string_view city;
  std::string_view state;  // UF
  int stateCode;           // cUF (IBGE)
  int cityCode;            // cMun (IBGE)
  std::string_view street;
  std::string_view district;
  std::string_view zip;
};

struct Company {
  std::string cnpj;  // 14 digits with valid check digits
  std::string name;
  std::string tradeName;
  std::string stateRegistration;  // IE
  const Place* place;
};

struct Product {
  std::string_view code;
  std::string_view description;
  std::string_view ncm;
  std::string_view unit;
  std::int64_t priceCents;
};

std::span<const Place> Places();
std::span<const Product> Products();
std::size_t CustomerCount();
// Customers are numbered 0 .. CustomerCount()-1.
const Company& Customer(std::size_t index);
// The issuing company's establishment for a branch code ("1", "2", ...).
Company Branch(std::string_view branchCode);

// "12345678" + "0001" -> the 14-digit CNPJ with its two check digits.
std::string CnpjWithCheckDigits(std::string_view twelveDigits);
// The check digit of an NF-e / CT-e access key (modulus 11, weights 2..9
// from the right; remainders 0 and 1 give 0).
int AccessKeyCheckDigit(std::string_view fortyThreeDigits);
// cUF(2) AAMM(4) CNPJ(14) mod(2) serie(3) number(9) tpEmis(1) code(8) cDV(1).
std::string AccessKey(int stateCode, int year, int month, std::string_view cnpj, int model,
                      int series, std::int64_t number, std::int64_t randomCode);

}  // namespace vx::sample
