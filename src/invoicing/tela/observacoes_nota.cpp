/*
 * Edits the observation lines of the document the header cursor stands on and keeps in estado_
 * which controls may be used at the moment. Reading, altering and deleting go through the
 * TObserfat cursor, while new lines are direct INSERTs on the header's connection, so the cursor
 * is refreshed afterwards to show them. An edit spans two calls: include or alter sets modo_, then
 * a successful save or a cancel brings it back to Navegando. The free-text panel is a separate
 * path, entered only from Navegando, that appends all its lines at once.
 */
#include "invoicing/tela/observacoes_nota.h"

#include "core/contexto.h"
#include "core/dialogos.h"
#include "data/banco.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_movped.h"
#include "services/parametros.h"
#include "services/registro.h"

namespace krav {

namespace {

// The four placeholders are bound in the order chaveLinhas returns its values, and the INSERTs
// below list their first four columns in that order too. Change them together.
const QString kOnde = QStringLiteral("Filial = ? AND Cod_Clifor = ? AND Num_Nota = ? AND DT_ENTRADA = ?");

/// The document's key of its observation lines (without the type).
QVariantList chaveLinhas(Table& n)
{
    Banco& b = n.banco();
    return {n[QStringLiteral("Filial")].Value(), n[QStringLiteral("Cod_Clifor")].Value(), n[QStringLiteral("Num_Nota")].Value(),
            b.paraMotor(n[QStringLiteral("DT_ENTRADA")].AsDate(), TipoCampo::Date)};
}

bool remessaSimbolica(int natOper) { return natOper == 5118 || natOper == 6118 || natOper == 5949 || natOper == 6949; }

} // namespace

QStringList linhasRemessaSimbolica(Banco& b, int filial)
{
    QStringList r{QStringLiteral("REMESSA SIMBOLICA, OC.NR. 99999, ENTREGUE NA EMPRESA")};
    const QStringList firma = LeParametroTexto(b, QString::number(filial), QStringLiteral("LinhasRemessaSimbolica"))
                                  .split(QLatin1Char('|'));
    // value(i) gives an empty string past the end, so the result has four entries whatever the
    // parameter holds: "A| B" yields the fixed line, "A", "B" and an empty one. Parts after the
    // third are dropped.
    for (int i = 0; i < 3; ++i)
        r << firma.value(i).trimmed().left(100);
    return r;
}

ObservacoesNota::ObservacoesNota(TDMMovPed& dm) : dm_(dm) { navegando(); }

void ObservacoesNota::navegando()
{
    modo_ = Modo::Navegando;
    // The panel flag outlives the reset to defaults, and while it is set the other buttons stay
    // off. btVoltarObsClick therefore clears it before calling here.
    const bool painel = estado_.painelTexto;
    estado_ = EstadoObservacoes();
    estado_.painelTexto = painel;
    if (painel)
        estado_.incluir = estado_.alterar = estado_.excluir = estado_.digitarTexto = estado_.gravarNota = false;
}

void ObservacoesNota::editando()
{
    // digitarTexto is left as it was, so "Digitar Texto" can still be pressed during an edit;
    // btInsereObsClick checks modo_ for that case.
    estado_.incluir = estado_.alterar = estado_.excluir = false;
    estado_.gravar = estado_.cancelar = true;
    estado_.linha = true;
    estado_.grade = false;
}

bool ObservacoesNota::abreLinhas()
{
    // False means there is no header record, and so no key for chaveLinhas to read.
    Table& n = dm_.TNotas;
    if (!n.Active() || n.IsEmpty())
        return false;
    if (!dm_.TObserfat.Active())
        dm_.TObserfat.Open();
    return true;
}

QStringList ObservacoesNota::linhas()
{
    QStringList r;
    if (!abreLinhas())
        return r;
    Table& o = dm_.TObserfat;
    for (const auto& l : o.leLinhas(nullptr, 999))
        r << o.valorEm(l, QStringLiteral("OBSERFAT")).toString();
    return r;
}

void ObservacoesNota::TabSheet6Show()
{
    if (!abreLinhas())
        return;
    Table& n = dm_.TNotas;
    if (contexto().FatModNf != 134 || !remessaSimbolica(int(n[QStringLiteral("Nat_Oper")].AsInteger())))
        return;
    Banco& b = n.banco();
    const QVariantList k = chaveLinhas(n);
    const QStringList textos = linhasRemessaSimbolica(b, contexto().FilialAtual);
    try {
        // Counted again inside the write: shown twice (or at two stations
        // at once) the lines go in once.
        Transacao tr(b);
        if (b.escalar(QStringLiteral("SELECT COUNT(*) FROM Obserfat WHERE %1 AND Seq_Obs < 1000").arg(kOnde), k).toInt() > 0)
            return;
        // The count was zero, so the lines take the numbers 1 to 4.
        for (int i = 0; i < textos.size(); ++i)
            b.executa(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                     "VALUES (?, ?, ?, ?, ?, ?)"),
                      k + QVariantList{i + 1, textos[i]});
        tr.confirma();
    } catch (const ErroChaveDuplicada&) {
        // another station wrote them first
    } catch (const std::exception& e) {
        dialogos().erro(QString::fromUtf8(e.what()));
    }
    // Also reached when the other station won, so that its lines show here.
    dm_.TObserfat.Refresh();
}

void ObservacoesNota::btIncluirObsClick()
{
    if (!abreLinhas())
        return;
    Table& n = dm_.TNotas;
    Banco& b = n.banco();
    if (n[QStringLiteral("Tipo_Nota")].AsInteger() == 4) {
        const int existentes =
            b.escalar(QStringLiteral("SELECT COUNT(*) FROM Obserfat WHERE %1 AND Seq_Obs < 1000").arg(kOnde), chaveLinhas(n)).toInt();
        // Advice only, the new line still opens. With 4 lines present nothing is said; with 5 the
        // warning comes before the sixth.
        if (existentes >= 5)
            dialogos().avisa(QStringLiteral("Nota fiscal complementar : Atenção não inserir mais de 5 linhas de observação pois "
                                            "poderá ser cortada na nota eletrônica : campo desc produto com no máximo 120 "
                                            "caracteres!"));
    }
    texto_.clear();
    modo_ = Modo::Incluindo;
    editando();
}

bool ObservacoesNota::btAlterarObsClick()
{
    if (!abreLinhas())
        return false;
    Table& o = dm_.TObserfat;
    if (o.IsEmpty())
        return false;
    // The number is kept so that saving finds this line again even if the cursor has moved
    // meanwhile.
    seqAlterada_ = int(o[QStringLiteral("Seq_Obs")].AsInteger());
    texto_ = o[QStringLiteral("OBSERFAT")].AsString();
    modo_ = Modo::Alterando;
    editando();
    return true;
}

bool ObservacoesNota::insere(const QStringList& textos)
{
    Table& n = dm_.TNotas;
    Banco& b = n.banco();
    const QVariantList k = chaveLinhas(n);
    // Each attempt opens a new transaction and reads the highest number afresh. With 7 as the
    // highest, two texts take 8 and 9; if 8 was taken meanwhile, the next attempt uses 9 and 10.
    // The 21st clash in a row is reported and gives up.
    for (int tentativa = 0;; ++tentativa) {
        try {
            Transacao tr(b);
            const int s = b.escalar(QStringLiteral("SELECT COALESCE(MAX(Seq_Obs), 0) FROM Obserfat WHERE %1 AND Seq_Obs < 1000")
                                        .arg(kOnde),
                                    k)
                              .toInt();
            // A document without lines starts at 1, since COALESCE turns the missing maximum into
            // 0. Text past 100 characters is cut without notice.
            for (int i = 0; i < textos.size(); ++i)
                b.executa(QStringLiteral("INSERT INTO Obserfat (Filial, Cod_Clifor, Num_Nota, DT_ENTRADA, Seq_Obs, OBSERFAT) "
                                         "VALUES (?, ?, ?, ?, ?, ?)"),
                          k + QVariantList{s + 1 + i, textos[i].left(100)});
            tr.confirma();
            return true;
        } catch (const ErroChaveDuplicada&) {
            // another station took the number meanwhile: the next one
            if (tentativa < 20)
                continue;
            dialogos().erro(QStringLiteral("Registro ja existe - Key violation.\rTabela : Obserfat"));
            return false;
        } catch (const std::exception& e) {
            dialogos().erro(QString::fromUtf8(e.what()));
            return false;
        }
    }
}

bool ObservacoesNota::btGravarObsClick(const QString& texto)
{
    if (modo_ == Modo::Navegando)
        return false;
    // Emptiness is tested on the text as typed: a line of only "º" is
    // written empty.
    if (texto.isEmpty()) {
        dialogos().erro(QStringLiteral("Primeiro, preencha algum texto na linha de observação"));
        return false;
    }
    QString t = texto;
    t.remove(QChar(0x00BA));
    bool ok = false;
    if (modo_ == Modo::Incluindo) {
        ok = insere({t});
    } else {
        Table& o = dm_.TObserfat;
        // Fails without writing if the line is no longer found or its lock is not obtained.
        if (o.Locate(QStringLiteral("Seq_Obs"), seqAlterada_) && TravaRegistro(o)) {
            o[QStringLiteral("OBSERFAT")].SetAsString(t);
            ok = GravaRegistro(o);
            // A failed write can leave the cursor in edit; Cancel returns it to browsing.
            if (!ok && o.State() != dsBrowse)
                o.Cancel();
        }
    }
    // Mode and button state stay as they are on failure, so the user can save again or cancel.
    if (!ok)
        return false;
    dm_.TObserfat.Refresh();
    dm_.TObserfat.Last();
    texto_.clear();
    navegando();
    return true;
}

void ObservacoesNota::btCancelarObsClick()
{
    texto_.clear();
    navegando();
}

bool ObservacoesNota::btExcluirObsClick()
{
    if (!abreLinhas() || dm_.TObserfat.IsEmpty())
        return false;
    // The grid is off while the question is open and comes back after yes, no or a failed delete.
    estado_.grade = false;
    const bool sim = dialogos().confirma(QStringLiteral("Confirma exclusao do registro")) == Botao::Sim;
    bool feito = false;
    if (sim) {
        try {
            dm_.TObserfat.Delete();
            feito = true;
        } catch (const std::exception& e) {
            dialogos().erro(QString::fromUtf8(e.what()));
        }
    }
    estado_.grade = true;
    return feito;
}

bool ObservacoesNota::btInsereObsClick()
{
    if (modo_ != Modo::Navegando) {
        dialogos().avisa(QStringLiteral("Primeiro Grave a Observação que esta digitando..."));
        return false;
    }
    estado_.painelTexto = true;
    estado_.incluir = estado_.alterar = estado_.excluir = estado_.gravar = estado_.cancelar = false;
    estado_.digitarTexto = estado_.gravarNota = false;
    return true;
}

bool ObservacoesNota::btInsereTextoObsClick(const QString& memo)
{
    if (!abreLinhas())
        return false;
    QString m = memo;
    m.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (!m.isEmpty()) {
        // "a\r\nb\r\n" becomes "a", "b" and "", and the last is dropped, giving two lines. A blank
        // line in the middle is kept as an empty observation.
        QStringList textos = m.split(QLatin1Char('\n'));
        // the memo's last line break ends the last line, not a new one
        if (textos.size() > 1 && textos.back().isEmpty())
            textos.removeLast();
        // The panel stays open on failure; an empty memo writes nothing and just closes it.
        if (!insere(textos))
            return false;
        dm_.TObserfat.Refresh();
    }
    btVoltarObsClick();
    return true;
}

void ObservacoesNota::btVoltarObsClick()
{
    estado_.painelTexto = false;
    navegando();
}

} // namespace krav
