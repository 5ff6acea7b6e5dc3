#pragma once
// The cells the price-list members are made of (internal to the members'
// files).

#include "core/formato.h"
#include "products/listas_preco.h"

#include <array>
#include <cmath>

namespace krav::lista_preco {

/// Room for a number written by fmtEm or seisDigitosEm, which return a
/// view of it (a pattern fmtEm does not write itself keeps Format's text
/// in `outro`).
struct TextoNumero {
    std::array<char16_t, 104> b;
    QString outro;
};
/// Format(padrao, {v}); the lists' "%W.Pn" and "%W.Pf" patterns (P up to
/// 4) are written straight from the amount's digits, a row costs dozens.
QString fmt(const char* padrao, Moeda v);
QStringView fmtEm(TextoNumero& t, const char* padrao, Moeda v);
/// QString::asprintf("%6.6d", v): at least six digits, zero-filled after the sign.
QString seisDigitos(qint64 v);
QStringView seisDigitosEm(TextoNumero& t, qint64 v);
inline QString codigo(const ProdutoLista& p, const OpcoesLista&) { return seisDigitos(p.codReduz); }
/// The IPI rounded to a whole number, a half to the even neighbour.
inline QString ipiInteiro(const ProdutoLista& p, const OpcoesLista&)
{
    return QString::number(qint64(std::nearbyint(p.perIpi.paraDouble())));
}
inline ColunaLista campo(int coluna, QString ProdutoLista::*membro, int corte = -1)
{
    return {coluna, [membro, corte](const ProdutoLista& p, const OpcoesLista&) { return corte < 0 ? p.*membro : (p.*membro).left(corte); }};
}
/// A list's price through `padrao`, only when not zero.
inline ColunaLista preco(int coluna, int lista, const char* padrao, std::function<bool(const OpcoesLista&)> se = {})
{
    return {coluna, [=](const ProdutoLista& p, const OpcoesLista& o) {
                return (se && !se(o)) || p.lista[size_t(lista)] == Moeda() ? QString() : fmt(padrao, p.lista[size_t(lista)]);
            }};
}
/// A value through `padrao`, while `se` holds.
inline ColunaLista valor(int coluna, const char* padrao, std::function<Moeda(const ProdutoLista&)> v,
                         std::function<bool(const OpcoesLista&)> se = {})
{
    return {coluna, [=](const ProdutoLista& p, const OpcoesLista& o) { return se && !se(o) ? QString() : fmt(padrao, v(p)); }};
}
/// A list name right-aligned to end at `fim`.
inline std::pair<int, QString> nomeAte(int fim, const QString& nome) { return {fim - int(nome.size()) + 1, nome}; }

inline bool semClassFiscal(const OpcoesLista& o) { return !o.classFiscal; }

/// A member without a password whose pages number from 1.
inline ConfigListaPreco membro(const char* tela, const char* legenda, int largura)
{
    ConfigListaPreco c;
    c.tela = QString::fromLatin1(tela);
    c.legenda = QString::fromUtf8(legenda);
    c.largura = largura;
    c.usaPaginaInicial = false;
    return c;
}

/// A member captioned "Lista de Preços" that asks password 56.
inline ConfigListaPreco membroComSenha(const char* tela, int largura)
{
    ConfigListaPreco c;
    c.tela = QString::fromLatin1(tela);
    c.legenda = QStringLiteral("Lista de Preços");
    c.senha = 56;
    c.largura = largura;
    return c;
}
inline ColunaLista classFiscal(int coluna)
{
    return {coluna, [](const ProdutoLista& p, const OpcoesLista& o) { return o.classFiscal ? p.clasFisc : QString(); }};
}

/// Byte-wise order of two texts' UTF-8 (as the stored keys compare),
/// found without converting them.
int comparaBytes(QStringView a, QStringView b);

} // namespace krav::lista_preco
