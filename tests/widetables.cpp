// The five tables of imggraybin_wide: see widevalues.h.
#include "imggray.h"
#include "widevalues.h"

#define WIDE1(f, i) widevalue(f, i)
#define WIDE10(f, i)                                                                          \
  WIDE1(f, i), WIDE1(f, (i) + 1), WIDE1(f, (i) + 2), WIDE1(f, (i) + 3), WIDE1(f, (i) + 4),     \
      WIDE1(f, (i) + 5), WIDE1(f, (i) + 6), WIDE1(f, (i) + 7), WIDE1(f, (i) + 8), WIDE1(f, (i) + 9)
#define WIDE100(f, i)                                                                          \
  WIDE10(f, i), WIDE10(f, (i) + 10), WIDE10(f, (i) + 20), WIDE10(f, (i) + 30),                 \
      WIDE10(f, (i) + 40), WIDE10(f, (i) + 50), WIDE10(f, (i) + 60), WIDE10(f, (i) + 70),      \
      WIDE10(f, (i) + 80), WIDE10(f, (i) + 90)
#define WIDE1000(f, i)                                                                         \
  WIDE100(f, i), WIDE100(f, (i) + 100), WIDE100(f, (i) + 200), WIDE100(f, (i) + 300),          \
      WIDE100(f, (i) + 400), WIDE100(f, (i) + 500), WIDE100(f, (i) + 600),                     \
      WIDE100(f, (i) + 700), WIDE100(f, (i) + 800), WIDE100(f, (i) + 900)
#define WIDE19200(f)                                                                           \
  WIDE1000(f, 0), WIDE1000(f, 1000), WIDE1000(f, 2000), WIDE1000(f, 3000), WIDE1000(f, 4000),  \
      WIDE1000(f, 5000), WIDE1000(f, 6000), WIDE1000(f, 7000), WIDE1000(f, 8000),              \
      WIDE1000(f, 9000), WIDE1000(f, 10000), WIDE1000(f, 11000), WIDE1000(f, 12000),           \
      WIDE1000(f, 13000), WIDE1000(f, 14000), WIDE1000(f, 15000), WIDE1000(f, 16000),          \
      WIDE1000(f, 17000), WIDE1000(f, 18000), WIDE100(f, 19000), WIDE100(f, 19100)

const std::uint32_t imggray21[imggraycount] = {WIDE19200(21U)};
const std::uint32_t imggray22[imggraycount] = {WIDE19200(22U)};
const std::uint32_t imggray23[imggraycount] = {WIDE19200(23U)};
const std::uint32_t imggray24[imggraycount] = {WIDE19200(24U)};
const std::uint32_t imggray25[imggraycount] = {WIDE19200(25U)};
