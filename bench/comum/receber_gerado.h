#pragma once
// The receivables of the generated company the receivable benchmarks share:
// branch 1's million receivables (KRAV_BENCH_ITENS sets another number),
// client 1 with kTitulosClienteUm of them (the target kTituloAlvo among
// them), every second one half paid, the settlement's histories and
// interest settings. The settlement benchmark generates the file; the
// others start from a finished copy of it when there is one.

#include "comum/dialogos_recusa.h"
#include "comum/empresa_gerada.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/modulos/dm_filial.h"
#include "data/sessao.h"
#include "receivables/tabelas_receber.h"

#include <QFile>

namespace krav::bench {

constexpr int kTitulosClienteUm = 5000;
inline const char* const kTituloAlvo = "ALVO";
inline const QDate kEntradaAlvo(2024, 6, 3);

inline void acrescentaTitulosReceber(Banco& b)
{
    registraTabelasReceber();
    const qint64 total = itensBench();
    const int clientes = 900;
    gerador::detalhe::Insercao dup(b, QStringLiteral("Duplicat"),
                                   QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT;Nota;VALOR;Saldo;DATA_VEN;TDoc_Cod"));
    gerador::detalhe::Insercao bx(b, QStringLiteral("Baixadpl"),
                                  QStringLiteral("Filial;SISTEMA;Cod_Clifor;DUPLICATA;DATA_ENT;DATA_PAG;VALOR;Cod_Histo;Num_Seq"));
    gerador::detalhe::Lotes lotes(b, 5000);
    for (qint64 n = 0; n < total; ++n) {
        const int cliente = n < kTitulosClienteUm ? 1 : int(2 + n % (clientes - 1));
        const bool alvo = n == kTitulosClienteUm / 2;
        const QDate e = alvo ? kEntradaAlvo : QDate(2022, 1, 1).addDays(n % 1090);
        const QString numero = alvo ? QString::fromLatin1(kTituloAlvo) : QStringLiteral("%1").arg(n, 9, 10, QLatin1Char('0'));
        const double valor = alvo ? 1e8 : double(100 + n % 900);
        dup.insere({1, QStringLiteral("0"), cliente, numero, e, int(1000000 + n), valor, valor, e.addDays(30), 2});
        if (n % 2 == 0)
            bx.insere({1, QStringLiteral("0"), cliente, numero, e, e.addDays(25), 50.0, 1, 1});
        lotes.linha();
    }
    lotes.fim();
    garanteTabelasReceber(b);
    b.executa("INSERT INTO Histcc (Cod_Histo, DESC_HISTO, Tipo_Histo, DEVE_HISTO) VALUES (1, 'RECEBIMENTO', '1', '1'), "
              "(2, 'JUROS', '2', '1')");
    b.garanteTabela(QStringLiteral("CRECFG"));
    b.executa("DELETE FROM CRECFG WHERE Filial = 1");
    b.executa("INSERT INTO CRECFG (Filial, Taxa_Mes, DiasSemJuro) VALUES (1, 3, 10)");
    if (!b.escalar("SELECT 1 FROM Clifor WHERE Filial = 1 AND Cod_Clifor = 1").isValid())
        b.executa("INSERT INTO Clifor (Filial, Cod_Clifor, Sistema, NOME) VALUES (1, 1, '0', 'CLIENTE UM')");
    b.executa("UPDATE Clifor SET Sistema = '0' WHERE Filial = 1 AND Cod_Clifor = 1");
}

/// The benchmark `nome`'s company: a copy of the settlement benchmark's
/// finished file when there is one, else generated with the receivables.
inline QString arquivoReceber(const char* nome)
{
    const QString f = arquivoBench(nome);
    const QString pronta = arquivoBench("baixa");
    if (f != pronta && !QFile::exists(f + QStringLiteral(".ok")) && QFile::exists(pronta + QStringLiteral(".ok"))) {
        QFile::remove(f);
        if (QFile::copy(pronta, f)) {
            QFile ok(f + QStringLiteral(".ok"));
            ok.open(QIODevice::WriteOnly);
            ok.write("ok");
        }
    }
    empresaGerada(f, configBench(itensBench()), [](Banco& b, const gerador::Resultado&) {
        acrescentaTitulosReceber(b);
        b.executa(QStringLiteral("ANALYZE"));
        return QByteArray("ok");
    });
    return f;
}

/// The station the receivable benchmarks run as: nobody at the keyboard,
/// branch 1, receivables of system "0", user ANA, the company `arquivo`.
inline void abreEmpresaReceber(const QString& arquivo)
{
    instalaDialogos(std::make_unique<DialogosRecusa>());
    defineBancoEmpresa(Banco::abreSQLite(arquivo));
    Contexto& c = contexto();
    c.FilialAtual = 1;
    c.FatModNf = 1;
    c.SistemaDuplicata = QStringLiteral("0");
    c.UsuarioAtual = QStringLiteral("ANA");
    registraTabelasFilial();
    garanteTabelasReceber(bancoEmpresa());
}

} // namespace krav::bench
