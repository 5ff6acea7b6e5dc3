// Stand-in mailer for this machine: "email_simulado Env_Arq <request file>".
// It reads the request as the real mailer would (tags 00 to 06 first, in
// order, then attachments and body lines) and, instead of sending, leaves
// beside it "<request file>.enviado" with what it would send, in UTF-8:
// the recipients, the subject, the sender, each attachment and the body.
// Exit codes: 0 accepted, 2 a command line or request it does not accept.

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cstdio>

namespace {

int recusa(const QString& texto)
{
    std::fprintf(stderr, "email_simulado: %s\n", qPrintable(texto));
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    if (a.size() != 3 || a[1] != QLatin1String("Env_Arq"))
        return recusa(QStringLiteral("uso: email_simulado Env_Arq <arquivo>"));
    QFile f(a[2]);
    if (!f.open(QIODevice::ReadOnly))
        return recusa(QStringLiteral("não abre %1").arg(a[2]));
    QStringDecoder ansi("windows-1252");
    const QString texto = ansi.isValid() ? ansi.decode(f.readAll()) : QString::fromLatin1(f.readAll());
    QStringList linhas = texto.split(QStringLiteral("\r\n"));
    if (linhas.value(linhas.size() - 1).isEmpty())
        linhas.removeLast();
    QStringList saida;
    const char* nomes[] = {"Dados", "Para", "Para2", "Assunto", "De", "Tag05", "Tag06"};
    for (int i = 0; i < linhas.size(); ++i) {
        const QString tag = linhas[i].left(15);
        const QString valor = linhas[i].mid(15);
        if (i < 7) {
            if (tag != QStringLiteral("@TirvelMail?%1?").arg(i, 2, 10, QLatin1Char('0')))
                return recusa(QStringLiteral("linha %1: esperava a marca %2").arg(i + 1).arg(i));
            saida << QString::fromLatin1(nomes[i]) + QStringLiteral(": ") + valor;
        } else if (tag == QLatin1String("@TirvelMail?10?")) {
            saida << QStringLiteral("Anexo: ") + valor;
        } else if (tag == QLatin1String("@TirvelMail?99?")) {
            saida << QStringLiteral("| ") + valor;
        } else {
            return recusa(QStringLiteral("linha %1: marca desconhecida %2").arg(i + 1).arg(tag));
        }
    }
    if (linhas.size() < 7)
        return recusa(QStringLiteral("faltam marcas 00 a 06"));
    QSaveFile enviado(a[2] + QStringLiteral(".enviado"));
    if (!enviado.open(QIODevice::WriteOnly))
        return recusa(QStringLiteral("não grava %1").arg(enviado.fileName()));
    enviado.write(saida.join(QLatin1Char('\n')).toUtf8() + '\n');
    return enviado.commit() ? 0 : recusa(QStringLiteral("não grava %1").arg(enviado.fileName()));
}
