// Transactions of a connection: savepoints for the inner levels, a commit
// that never reports work the engine has undone, messages held until the
// end of the chain.
#include "core/dialogos.h"
#include "data/motor_conexao.h"
#include "data/motor_interno.h"
#include "data/motor_direto.h"
#include "data/resultado.h"

#include <libpq-fe.h>
#include <sqlite3.h>

namespace krav {

void Banco::inicia()
{
    liberaPendentes();
    const int nivel = nivelTransacao_ + 1;
    if (nivel == 1) {
        motorDe(*this).abreCadeia(*this);
        diarioTravas_.clear();
        inicioNivel_.clear();
    } else {
        krav::executaDireto(*this, QStringLiteral("SAVEPOINT krav_%1").arg(nivel));
    }
    inicioNivel_.push_back(diarioTravas_.size());
    nivelTransacao_ = nivel;
    if (nivel == 1)
        seguraMensagens();
}

void Banco::isolaFalha(const std::function<void()>& escrita)
{
    if (motorDe(*this).falhaIsolada() || nivelTransacao_ == 0) {
        escrita();
        return;
    }
    Direto& d = direto(*this);
    if (d.isolamento != Isolamento::Nenhum || !conexaoPg()) {
        // A write isolated inside another one takes a level of its own.
        Transacao t(*this);
        escrita();
        t.confirma();
        return;
    }
    // The savepoint goes on the wire with the write's first statement and
    // its release with the next statement after the write (or is taken by
    // the end of the level), so an isolated post costs one round trip.
    d.isolamento = Isolamento::Pendente;
    try {
        escrita();
    } catch (...) {
        const bool aberto = d.isolamento == Isolamento::Aberto;
        d.isolamento = Isolamento::Nenhum;
        if (aberto)
            krav::executaDireto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT krav_iso; RELEASE SAVEPOINT krav_iso"));
        throw;
    }
    d.liberaIsolamento = d.isolamento == Isolamento::Aberto;
    d.isolamento = Isolamento::Nenhum;
}



bool Banco::transacaoPerdida()
{
    return motorDe(*this).transacaoPerdida(*this);
}

void Banco::fimDaTransacao()
{
    nivelTransacao_ = 0;
    Direto& d = direto(*this);
    ++d.escritas; // a rollback brings rows back
    d.criadasNaCadeia.clear();
    d.isolamento = Isolamento::Nenhum;
    d.liberaIsolamento = false;
    inicioNivel_.clear();
    diarioTravas_.clear();
    liberaMensagens();
    liberaPendentes();
    liberaAteOFim();
}

void Banco::confirma()
{
    if (nivelTransacao_ <= 0)
        return;
    if (nivelTransacao_ > 1) {
        krav::executaDireto(*this, QStringLiteral("RELEASE SAVEPOINT krav_%1").arg(nivelTransacao_));
        for (auto& c : direto(*this).criadasNaCadeia)
            c.first = std::min(c.first, nivelTransacao_ - 1);
        --nivelTransacao_;
        inicioNivel_.pop_back();
        return;
    }
    // Before the check: a statement of the hand-over that failed ends the
    // transaction too, and is then told as such instead of committed.
    entregaAteOFimATransacao();
    if (transacaoPerdida()) {
        try {
            motorDe(*this).encerraPerdida(*this);
            refazTravasSqlite(0);
        } catch (...) {
        }
        for (const auto& c : direto(*this).criadasNaCadeia)
            conhecidas_.remove(c.second);
        fimDaTransacao();
        throw ErroBanco(QStringLiteral("A transação foi desfeita pelo banco de dados; nada foi gravado."));
    }
    krav::executaDireto(*this, QStringLiteral("COMMIT"));
    fimDaTransacao();
}

void Banco::desfaz()
{
    if (nivelTransacao_ <= 0)
        return;
    // A table made in the level being undone is gone with it; every other
    // table stays known, so its structure is not checked again.
    auto& criadas = direto(*this).criadasNaCadeia;
    while (!criadas.empty() && criadas.back().first >= nivelTransacao_) {
        conhecidas_.remove(criadas.back().second);
        criadas.pop_back();
    }
    const size_t inicio = inicioNivel_.back();
    const bool houveTravas = diarioTravas_.size() > inicio;
    if (nivelTransacao_ > 1) {
        marcaEscrita(*this);
        krav::executaDireto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT krav_%1").arg(nivelTransacao_));
        krav::executaDireto(*this, QStringLiteral("RELEASE SAVEPOINT krav_%1").arg(nivelTransacao_));
        --nivelTransacao_;
        inicioNivel_.pop_back();
        if (houveTravas)
            refazTravasSqlite(inicio);
        return;
    }
    try {
        if (transacaoPerdida()) {
            motorDe(*this).encerraPerdida(*this);
            refazTravasSqlite(0);
        } else if (houveTravas) {
            krav::executaDireto(*this, QStringLiteral("ROLLBACK TO SAVEPOINT krav_1"));
            refazTravasSqlite(0);
            krav::executaDireto(*this, QStringLiteral("COMMIT"));
        } else {
            entregaAteOFimATransacao();
            krav::executaDireto(*this, QStringLiteral("ROLLBACK"));
        }
    } catch (...) {
        try {
            if (!transacaoPerdida())
                krav::executaDireto(*this, QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
        fimDaTransacao();
        throw;
    }
    fimDaTransacao();
}

} // namespace krav
