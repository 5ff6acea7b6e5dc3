/*
 * Turns a mail into a request file for an outside program and starts that program, and lets the
 * user choose a client's addresses beforehand. For sending, the body is wrapped by measured width,
 * the tagged lines are put together, encoded and saved, and the mailer starts only after the file
 * is in place. Width and encoding go through replaceable hooks. The recipient choice works on its
 * own: it completes the client's list in the database and leaves the result in the context for the
 * caller to pass on.
 */
#include "services/email.h"

#include "core/caminhos.h"
#include "core/contexto.h"
#include "core/dialogos.h"
#include "core/formularios.h"
#include "data/dataset.h"
#include "data/erros.h"
#include "data/modulos/dm_clifor.h"
#include "data/sessao.h"
#include "services/auxiliares.h"
#include "services/programas_externos.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QProcess>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringEncoder>
#include <QWidget>
#include <memory>

#ifndef KRAV_EMAIL_SIMULADO
#define KRAV_EMAIL_SIMULADO "email_simulado"
#endif

namespace krav {

namespace {

// The number takes two digits, so each tag has the same length: 6 gives "@TirvelMail?06?".
QString tag(int n) { return QStringLiteral("@TirvelMail?%1?").arg(n, 2, 10, QLatin1Char('0')); }

// Encodes one UTF-16 unit at a time so that each gives exactly one byte. A character outside the
// basic plane is two units and so becomes two '?'. When the converter for the page is not
// available, Latin-1 is used instead.
QByteArray codificaCp1252(const QString& texto)
{
    QStringEncoder cp1252("windows-1252", QStringConverter::Flag::Stateless);
    QStringDecoder volta("windows-1252", QStringConverter::Flag::Stateless);
    if (!cp1252.isValid())
        return texto.toLatin1();
    QByteArray r;
    r.reserve(texto.size());
    for (const QChar c : texto) {
        // ASCII has the same bytes in the page, so it skips the slower round trip.
        if (c.unicode() < 0x80) {
            r.append(char(c.unicode()));
            continue;
        }
        // The encoder substitutes silently: a byte that does not decode
        // back to the character stands for one the page lacks.
        const QByteArray b = cp1252.encode(QStringView(&c, 1));
        r.append(b.size() == 1 && QString(volta.decode(b)) == QString(c) ? b.at(0) : '?');
    }
    return r;
}

// One line of text broken as a word-wrapping text box breaks it.
void quebraLinha(const QString& linha, const std::function<int(const QString&)>& largura, int limite,
                 QStringList& saida)
{
    // An empty line stays as one empty line, which keeps the blank lines between paragraphs.
    if (linha.isEmpty()) {
        saida << QString();
        return;
    }
    QString atual;
    const QStringList palavras = linha.split(QLatin1Char(' '));
    for (int i = 0; i < palavras.size(); ++i) {
        QString palavra = palavras[i];
        // The whole candidate line is measured, not the word alone, so the blank counts too.
        // Splitting at single blanks keeps repeated blanks as empty words, and they come back when
        // the line is joined.
        const QString tentativa = i == 0 ? palavra : atual + QLatin1Char(' ') + palavra;
        if (largura(tentativa) <= limite) {
            atual = tentativa;
            continue;
        }
        // The first word has no line before it to close. With a limit of 10 and one pixel per
        // letter, "abc defghijklmnop" closes "abc" here, cuts off "defghijklm" below and keeps
        // "nop" for the next word to join.
        if (i > 0) {
            saida << atual;
            atual.clear();
        }
        // A word wider than the box is cut where it stops fitting.
        while (largura(palavra) > limite && palavra.size() > 1) {
            // At least one character is taken on each pass, so the loop ends even when a single
            // letter is wider than the limit.
            int n = 1;
            while (n < palavra.size() && largura(palavra.left(n + 1)) <= limite)
                ++n;
            saida << palavra.left(n);
            palavra = palavra.mid(n);
        }
        atual = palavra;
    }
    // The loop writes a line only when the next word does not fit, so the last one is still
    // pending here.
    saida << atual;
}

// True means only that the process started; whether the mail was sent is not known here. The
// detached program goes on running if this one closes, and its standard output is discarded.
bool iniciaEmail(const QString& arquivo)
{
    QProcess p;
    p.setProgram(ProgramaEmail());
    p.setArguments({QStringLiteral("Env_Arq"), arquivo});
    p.setProcessEnvironment(AmbienteProgramaExterno());
    p.setStandardOutputFile(QProcess::nullDevice());
    return p.startDetached();
}

} // namespace

// One shared object, built on the first call with the defaults. It is returned by reference, so a
// hook set through it applies to every later `EnviaEmail`.
GanchosEmail& ganchosEmail()
{
    static GanchosEmail g{
        [](const QFont& fonte, const QString& texto) { return QFontMetrics(fonte).horizontalAdvance(texto); },
        codificaCp1252,
    };
    return g;
}

QString ProgramaEmail()
{
    const QString definido = qEnvironmentVariable("KRAV_EMAIL");
    return definido.isEmpty() ? QStringLiteral(KRAV_EMAIL_SIMULADO) : definido;
}

QStringList QuebraCorpoEmail(const QString& corpo, const std::function<int(const QString&)>& largura, int limite)
{
    QStringList linhas;
    // Without this test the split would give one empty line, and the request would carry a body
    // line for an empty body.
    if (corpo.isEmpty())
        return linhas;
    // CR LF stands first so that the pair counts as one line end; otherwise it would match as two
    // and add an empty line.
    static const QRegularExpression fimLinha(QStringLiteral("\r\n|\r|\n"));
    for (const QString& l : corpo.split(fimLinha))
        quebraLinha(l, largura, limite, linhas);
    return linhas;
}

QStringList LinhasPedidoEmail(const TagsEmail& tags, const QStringList& corpo, const QString& anexos)
{
    QStringList linhas;
    // The position in the array is the tag number, and empty values are written too, so the mailer
    // finds all seven tags.
    for (int i = 0; i < int(tags.size()); ++i)
        linhas << tag(i) + tags[size_t(i)];
    for (const QString& anexo : SeparaTexto(anexos, QStringLiteral(";"), false))
        linhas << tag(10) + anexo;
    for (const QString& l : corpo)
        linhas << tag(99) + l;
    return linhas;
}

bool EnviaEmail(QWidget* dono, const QString& arquivo, const TagsEmail& tags, const QString& corpo,
                const QString& anexos)
{
    const QString caminho =
        arquivo.isEmpty() ? caminhos::junta(caminhos::estacao(), QStringLiteral("Email_Comp.txt")) : arquivo;
    const QFont fonte = dono ? dono->font() : QApplication::font();
    GanchosEmail& g = ganchosEmail();
    const QStringList corpoQuebrado =
        QuebraCorpoEmail(corpo, [&](const QString& t) { return g.largura(fonte, t); });
    QByteArray bytes;
    for (const QString& l : LinhasPedidoEmail(tags, corpoQuebrado, anexos))
        bytes += g.codifica(l) + "\r\n";
    // Written whole or not at all: the mailer never reads half a request.
    QSaveFile f(caminho);
    // If a step fails, the uncommitted file is dropped and an earlier request under this name
    // stays as it was. The mailer is not started then.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        dialogos().erro(QStringLiteral("Não foi possível gravar o arquivo de e-mail %1:\r%2").arg(caminho, f.errorString()));
        return false;
    }
    if (!iniciaEmail(caminho)) {
        dialogos().erro(QStringLiteral("Não foi possível iniciar o programa de e-mail %1.").arg(ProgramaEmail()));
        return false;
    }
    return true;
}

namespace {

// The client's own address and name, when its row has an address.
std::pair<QString, QString> emailDoCliente(Banco& b, int filial, int cliente)
{
    // An empty pair tells the caller that there is no address to add, also for a client number of
    // zero or less or a database without the table.
    if (cliente <= 0 || !b.existeTabela(QStringLiteral("Clifor")))
        return {};
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT E_Mail, NOME FROM Clifor WHERE Filial = ? AND Cod_Clifor = ?"),
                                   {filial, cliente});
    if (!q.next() || q.value(0).toString().isEmpty())
        return {};
    return {q.value(0).toString(), q.value(1).toString()};
}

// Adds the address to the client's list unless the list holds it already;
// true when it was added.
bool acrescentaEmail(Banco& b, int filial, int cliente, const QString& email, const QString& nome)
{
    b.garanteTabela(QStringLiteral("Nfe_email_clientes"));
    QSqlQuery q = b.executaPreparada(QStringLiteral("SELECT MAX(Ordem), SUM(CASE WHEN Email = ? THEN 1 ELSE 0 END) "
                                                     "FROM Nfe_email_clientes WHERE Filial = ? AND Cliente = ?"),
                                   {email, filial, cliente});
    q.next();
    // The aggregates give one row even for an empty list, with NULLs that read as 0. The first
    // address thus gets `Ordem` 1, and a list that ends at 3 goes on with 4.
    const int ultimaOrdem = q.value(0).toInt();
    const bool naLista = q.value(1).toInt() > 0;
    q.finish();
    if (naLista)
        return false;
    Table t(QStringLiteral("Nfe_email_clientes"));
    t.Open();
    t.Append();
    t[QStringLiteral("Cliente")].SetValue(cliente);
    t[QStringLiteral("Dt_manutencao")].SetValue(QDate::currentDate());
    t[QStringLiteral("Email")].SetValue(email);
    t[QStringLiteral("Filial")].SetValue(filial);
    t[QStringLiteral("Nome")].SetValue(nome);
    t[QStringLiteral("Ordem")].SetValue(ultimaOrdem + 1);
    t[QStringLiteral("Tipo")].SetValue(QStringLiteral("0"));
    t.Post();
    return true;
}

} // namespace

void EscolheEmailsClifor(int filial, int cliente)
{
    Banco& b = bancoEmpresa();
    registraTabelasClifor();
    try {
        const auto [email, nome] = emailDoCliente(b, filial, cliente);
        // Emptied before the window runs, so that closing it without a choice does not leave the
        // addresses of an earlier one.
        contexto().EmailsSelecionados.clear();
        std::unique_ptr<QObject> objeto(formularios().cria(ClasseEmailsClifor));
        // `objeto` keeps ownership; `janela` is only another view of the same object and must not
        // be deleted. When no form is created, or one without this interface, the choice ends
        // without a message.
        auto* janela = dynamic_cast<JanelaEmailsClifor*>(objeto.get());
        if (!janela)
            return;
        janela->MostraRetornoSelecao();
        janela->SetListaEmails(filial, cliente);
        // The window has already read its list, so it reads it again only when a row was really
        // added.
        if (!email.isEmpty() && acrescentaEmail(b, filial, cliente, email, nome))
            janela->SetListaEmails(filial, cliente);
        dialogos().executa(janela->dialogo());
    } catch (const ErroBanco& e) {
        dialogos().erro(e.mensagem());
    }
}

} // namespace krav
