/*
 * Collects one labour line in a dialog and looks up its product. Callbacks set in the constructor
 * tie the boxes to the public values: showing resets both, changing the code fetches the name and
 * unit, leaving quantity or price recalculates the total, and confirming rounds it. The caller
 * runs mostra first and then reads the values from the object.
 */
#include "invoicing/mao_de_obra/mao_de_obra.h"
#include "invoicing/gravacao/retencoes.h"

#include "core/arredondamento.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formato.h"
#include "data/banco.h"
#include "data/sessao.h"

#include <QSqlQuery>

namespace krav {

namespace {

const QString kCodigo = QStringLiteral("edCodReduz");
const QString kNome = QStringLiteral("edNomeProduto");
const QString kQuantidade = QStringLiteral("DBEdit1");
const QString kUnitario = QStringLiteral("DBEdit2");
const QString kTotal = QStringLiteral("DBEdit3");
const QString kUnidade = QStringLiteral("edUnidade");

QString quatroCasas(double v) { return FormatFloat(QStringLiteral("0.0000"), v); }

} // namespace

Moeda totalLinhaMaoDeObra(double quantidade, Moeda precoUnitario) { return Moeda::deDouble(quantidade) * precoUnitario; }

LinhaMaoDeObra::LinhaMaoDeObra(std::function<std::optional<Produto>(int)> produto)
    : dialogo(QStringLiteral("TfoMaodeObra"), QStringLiteral("Mão de Obra"),
              {caixaValores(kCodigo, "Código", 9), caixaValores(kNome, "Produto", 0, true), caixaValores(QStringLiteral("edDescricao"), "Descrição", 60),
               caixaValores(QStringLiteral("edDescricao2"), "", 60), caixaValores(kQuantidade, "Quantidade"), caixaValores(kUnitario, "Unitario"),
               caixaValores(kTotal, "Total", 0, true), caixaValores(kUnidade, "", 3, false, false)}),
      produto_(std::move(produto))
{
    dialogo.aoMostrar = [this](DialogoValores& d) {
        d.define(kCodigo, QStringLiteral("0"));
        d.define(kNome, QString());
        d.define(QStringLiteral("edDescricao"), QString());
        d.define(QStringLiteral("edDescricao2"), QString());
        d.define(kUnidade, QStringLiteral("UNP"));
        QuantidadeLinha = 0;
        PrecoUnitarioLinha = TotalLinha = Moeda();
        for (const QString& c : {kQuantidade, kUnitario})
            d.define(c, quatroCasas(0));
        d.define(kTotal, FormatFloat(QStringLiteral("0.00"), 0.0));
    };
    dialogo.aoMudar = [this](DialogoValores& d, const QString& campo) {
        if (campo != kCodigo)
            return;
        // The name is blanked before the lookup, so an unknown or half-typed code never shows the
        // previous product. The unit is not blanked and stays as it was until a product is found.
        d.define(kNome, QString());
        const QString t = d.valor(kCodigo).trimmed();
        if (t.isEmpty())
            return;
        bool ok = false;
        const int codigo = t.toInt(&ok);
        if (!ok || !produto_)
            return; // told when the box is left
        if (const std::optional<Produto> p = produto_(codigo)) {
            d.define(kNome, p->nome);
            d.define(kUnidade, p->unidade);
        }
    };
    // An empty code is accepted; "abc" is reported and refused. A number without a product passes,
    // with the name left blank.
    dialogo.aoSair = [this](DialogoValores& d, const QString& campo) {
        if (campo == kCodigo) {
            const QString t = d.valor(kCodigo).trimmed();
            bool ok = t.isEmpty();
            if (!ok)
                t.toInt(&ok);
            if (!ok)
                dialogos().erro(QStringLiteral("'%1' não é um número válido").arg(t));
            return ok;
        }
        if (campo == kQuantidade || campo == kUnitario)
            return leValores(true);
        return true;
    };
    // Quantity and price are read again, so the total rounded here comes from what the boxes hold
    // now.
    dialogo.aoConfirmar = [this](DialogoValores&) -> std::optional<QString> {
        if (!leValores(true))
            return kQuantidade;
        TotalLinha = ArredondaAbnt(2, TotalLinha);
        return std::nullopt;
    };
}

bool LinhaMaoDeObra::leValores(bool avisa)
{
    // The price is read only once the quantity is valid, so one attempt complains about one box at
    // most. The fields are written after both have passed; on failure they keep their last valid
    // values.
    const std::optional<double> q = numeroDaCaixa(dialogo, kQuantidade, avisa);
    const std::optional<double> p = q ? numeroDaCaixa(dialogo, kUnitario, avisa) : std::nullopt;
    if (!q || !p)
        return false;
    QuantidadeLinha = *q;
    PrecoUnitarioLinha = Moeda::deDouble(*p);
    TotalLinha = totalLinhaMaoDeObra(QuantidadeLinha, PrecoUnitarioLinha);
    dialogo.define(kTotal, FormatFloat(QStringLiteral("0.00"), TotalLinha));
    return true;
}

bool LinhaMaoDeObra::mostra()
{
    // Only the total is cleared on cancel. Quantity, price and texts may still hold what was
    // typed, so a caller has to test the total before using them.
    const bool ok = dialogo.mostra();
    if (!ok)
        TotalLinha = Moeda();
    return ok;
}

std::function<std::optional<LinhaMaoDeObra::Produto>(int)> produtoMaoDeObraDoBanco()
{
    // The database and the branch are taken at each lookup, not when the function is made, so a
    // later change of branch is followed.
    return [](int codigo) -> std::optional<LinhaMaoDeObra::Produto> {
        Banco& b = bancoEmpresa();
        b.garanteTabela(QStringLiteral("Estproma"));
        QSqlQuery q = b.executa(QStringLiteral("SELECT NOME1, UNID_PAD FROM Estproma WHERE Filial = ? AND Cod_Reduz = ?"),
                                {contexto().FilialAtual, codigo});
        if (!q.next())
            return std::nullopt;
        return LinhaMaoDeObra::Produto{q.value(0).toString(), q.value(1).toString()};
    };
}

} // namespace krav
