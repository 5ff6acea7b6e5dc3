/*
 * Compiles only if krav::dialogos is declared; nothing is called or shown.
 */
#include <gtest/gtest.h>
#include "core/dialogos.h"
TEST(Dialogos, PadraoExiste) { (void)&krav::dialogos; SUCCEED(); }
