/*
 * Keeps fixed tables of places, products and customer seeds, and derives from them the companies
 * and identifiers that the sample documents use. Customers are built once from their 8-digit
 * roots. Branches are computed on every call from the branch code. Both get CNPJs whose two check
 * digits come from the same modulus-11 routine that also gives the access-key check digit.
 * AccessKey joins zero-padded fields of fixed width and rejects any value that does not fit its
 * width.
 */
#include "erp-sample/SampleCatalog.h"

#include <array>
#include <cstdio>
#include <stdexcept>
#include <vector>

namespace vx::sample {
namespace {

// Customers and branches hold pointers into this array, which lives for the whole program, so
// Company::place stays valid.
constexpr std::array<Place, 8> kPlaces = {{
    {"São Paulo", "SP", 35, 3550308, "Avenida Paulista", "Bela Vista", "01310100"},
    {"Ribeirão Preto", "SP", 35, 3543402, "Rua São Sebastião", "Centro", "14015040"},
    {"Curitiba", "PR", 41, 4106902, "Rua XV de Novembro", "Centro", "80020310"},
    {"Florianópolis", "SC", 42, 4205407, "Rua Felipe Schmidt", "Centro", "88010001"},
    {"Porto Alegre", "RS", 43, 4314902, "Avenida Borges de Medeiros", "Centro Histórico",
     "90020025"},
    {"Belo Horizonte", "MG", 31, 3106200, "Avenida Afonso Pena", "Funcionários", "30130005"},
    {"Goiânia", "GO", 52, 5208707, "Avenida Anhanguera", "Setor Central", "74043010"},
    {"Maringá", "PR", 41, 4115200, "Avenida Brasil", "Zona 01", "87013000"},
}};

constexpr std::array<Product, 10> kProducts = {{
    {"1001", "Café torrado e moído 500 g", "09012100", "FD", 1899},
    {"1002", "Açúcar cristal 5 kg", "17019900", "FD", 2450},
    {"1003", "Feijão carioca tipo 1 1 kg", "07133399", "FD", 879},
    {"1004", "Óleo de soja refinado 900 ml", "15079011", "CX", 15960},
    {"1005", "Macarrão espaguete nº 8 500 g", "19021900", "FD", 4230},
    {"1006", "Farinha de trigo & fermento 1 kg", "11010010", "FD", 5190},
    {"1007", "Pão de mel com cobertura <chocolate>", "19059090", "CX", 3375},
    {"1008", "Água mineral sem gás 1,5 L", "22011000", "FD", 1260},
    {"1009", "Leite UHT integral 1 L \"longa vida\"", "04012010", "CX", 5988},
    {"1010", "Sabão em pó 'multiação' 1 kg", "34022000", "CX", 9720},
}};

// place is an index into kPlaces, so it must stay below its eight entries.
struct CustomerSeed {
  std::string_view root;  // 8 digits
  std::string_view name;
  std::string_view tradeName;
  std::string_view stateRegistration;
  std::size_t place;
};

constexpr std::array<CustomerSeed, 8> kCustomers = {{
    {"45987321", "Comércio de Alimentos Açaí & Cia Ltda", "Açaí & Cia", "110042490114", 0},
    {"07415963", "Supermercados Irmãos Gonçalves & Filhos S.A.", "Gonçalves & Filhos",
     "582193046117", 1},
    {"33851270", "Distribuidora Paraná Pão & Cia Ltda", "Pão & Cia", "9051873260", 2},
    {"18276540", "Atacadão Ilha da Magia Comércio Ltda", "Ilha da Magia", "255873129", 3},
    {"92634015", "Armazém Gaúcho São João & Irmãos Ltda", "São João & Irmãos", "0960283741", 4},
    {"61502984", "Mercearia Conceição & Antônio ME", "Conceição & Antônio", "0623147890041", 5},
    {"24780136", "Goiás Atacarejo Ômega Ltda", "Ômega Atacarejo", "104857362", 6},
    {"50394718", "Cooperativa Agrícola Maringá & Região", "Coop. Maringá", "9034127753", 7},
}};

// Each root gets the establishment suffix "0001", which makes the 12 digits that
// CnpjWithCheckDigits expects.
std::vector<Company> MakeCustomers() {
  std::vector<Company> companies;
  for (const auto& seed : kCustomers) {
    companies.push_back(Company{CnpjWithCheckDigits(std::string(seed.root) + "0001"),
                                std::string(seed.name), std::string(seed.tradeName),
                                std::string(seed.stateRegistration), &kPlaces[seed.place]});
  }
  return companies;
}

// Example for "112223330001": the weighted sum is 102 and 102 % 11 = 3, giving digit 8. With that
// 8 appended, the second pass sums to 120, the remainder is 10 and the digit is 1.
int CnpjDigit(std::string_view digits) {
  // Weights 2..9 from the right, repeating.
  int sum = 0;
  int weight = 2;
  for (auto it = digits.rbegin(); it != digits.rend(); ++it) {
    sum += (*it - '0') * weight;
    weight = weight == 9 ? 2 : weight + 1;
  }
  const int rest = sum % 11;
  return rest < 2 ? 0 : 11 - rest;
}

// Left-pads with zeros to width: Digits(7, 3) gives "007". Negative values and values wider than
// width throw std::invalid_argument, so Digits(1000, 3) throws.
std::string Digits(std::int64_t value, int width) {
  std::string text = std::to_string(value);
  if (value < 0 || static_cast<int>(text.size()) > width) {
    throw std::invalid_argument("number " + text + " does not fit in " + std::to_string(width) +
                                " digits");
  }
  return std::string(static_cast<std::size_t>(width) - text.size(), '0') + text;
}

}  // namespace

std::span<const Place> Places() {
  return kPlaces;
}

std::span<const Product> Products() {
  return kProducts;
}

std::size_t CustomerCount() {
  return kCustomers.size();
}

const Company& Customer(std::size_t index) {
  // Built on the first call and kept afterwards. at() throws std::out_of_range for an index of
  // CustomerCount() or more.
  static const std::vector<Company> customers = MakeCustomers();
  return customers.at(index);
}

Company Branch(std::string_view branchCode) {
  int order = 0;
  for (const char c : branchCode) {
    // Digits count at face value and any other character by its low five bits, read as decimal
    // places: "1" gives 1, "12" gives 12, "A" gives 1.
    order = order * 10 + (c >= '0' && c <= '9' ? c - '0' : (c & 0x1f));
  }
  // The order picks a place cyclically. Branch "1" lands on kPlaces[1] and gets CNPJ
  // 11222333000181 from the root 11222333 followed by 0001.
  const Place& place = kPlaces[static_cast<std::size_t>(order) % kPlaces.size()];
  return Company{
      CnpjWithCheckDigits("11222333" + Digits(order, 4)),
      "Açores & Irmãos Distribuidora de Alimentos Ltda",
      "Açores & Irmãos - Filial " + std::string(branchCode) + " " + std::string(place.city),
      "1234567" + Digits(order, 3), &place};
}

std::string CnpjWithCheckDigits(std::string_view twelveDigits) {
  std::string cnpj(twelveDigits);
  // Each check digit is computed over everything before it, so the second one also covers the
  // first.
  cnpj += static_cast<char>('0' + CnpjDigit(cnpj));
  cnpj += static_cast<char>('0' + CnpjDigit(cnpj));
  return cnpj;
}

int AccessKeyCheckDigit(std::string_view fortyThreeDigits) {
  return CnpjDigit(fortyThreeDigits);
}

std::string AccessKey(int stateCode, int year, int month, std::string_view cnpj, int model,
                      int series, std::int64_t number, std::int64_t randomCode) {
  // The fields add up to 43 digits only when cnpj has 14. Any other length throws below, and so
  // does any field too wide for its Digits width. The tpEmis field is fixed at "1".
  std::string key = Digits(stateCode, 2) + Digits(year % 100, 2) + Digits(month, 2) +
                    std::string(cnpj) + Digits(model, 2) + Digits(series, 3) + Digits(number, 9) +
                    "1" + Digits(randomCode, 8);
  if (key.size() != 43) {
    throw std::invalid_argument("access key without 43 digits: " + key);
  }
  // The appended check digit makes the key 44 characters long.
  key += static_cast<char>('0' + AccessKeyCheckDigit(key));
  return key;
}

}  // namespace vx::sample
