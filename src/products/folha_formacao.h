#pragma once
// "Formato Texto" of the client price screen: the price-formation sheet of
// one price row on the text page engine, 80 columns. The row is opened
// and saved first (so its suggested price and margin are fresh).

namespace krav {

class MotorImpressao;
class PrecoClienteLogica;
struct ChavePreco;

/// False when the user declined "Confirma Emissao" or the output failed.
bool ImprimeFolhaFormacao(MotorImpressao& motor, PrecoClienteLogica& logica, const ChavePreco& k);

} // namespace krav
