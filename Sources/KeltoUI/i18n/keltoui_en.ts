<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>KeltoUI</name>
    <message>
        <source>Sofort</source>
        <translation>Immediately</translation>
    </message>
    <message>
        <source>1 Minute</source>
        <translation>1 minute</translation>
    </message>
    <message>
        <source>5 Minuten</source>
        <translation>5 minutes</translation>
    </message>
    <message>
        <source>15 Minuten</source>
        <translation>15 minutes</translation>
    </message>
    <message>
        <source>1 Stunde</source>
        <translation>1 hour</translation>
    </message>
    <message>
        <source>Dieses Gerät kann die Identität gerade nicht prüfen.</source>
        <translation>This device can’t verify your identity right now.</translation>
    </message>
    <message>
        <source>deine Inhalte anzuzeigen</source>
        <translation>show your content</translation>
    </message>
    <message>
        <source>Entsperren hat nicht geklappt. Versuch es noch einmal.</source>
        <translation>Unlocking didn’t work. Please try again.</translation>
    </message>
    <message>
        <source>%1 ist gesperrt</source>
        <translation>%1 is locked</translation>
    </message>
    <message>
        <source>Entsperren</source>
        <translation>Unlock</translation>
    </message>
    <message>
        <source>App-Sperre</source>
        <translation>App Lock</translation>
    </message>
    <message>
        <source>App sperren</source>
        <translation>Lock app</translation>
    </message>
    <message>
        <source>Sperren nach</source>
        <translation>Lock after</translation>
    </message>
    <message>
        <source>Fragt nach Touch ID oder dem Mac-Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm gesperrt wird. Aufnahme und Diktat laufen weiter.</source>
        <translation>Asks for Touch ID or the Mac password before content appears. Also locks when the screen is locked. Recording and dictation keep running.</translation>
    </message>
    <message>
        <source>Fragt nach dem Mac-Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm gesperrt wird. Aufnahme und Diktat laufen weiter.</source>
        <translation>Asks for the Mac password before content appears. Also locks when the screen is locked. Recording and dictation keep running.</translation>
    </message>
    <message>
        <source>Fragt nach Face ID oder dem Gerätecode, bevor Inhalte erscheinen. Aufnahme und Diktat laufen weiter.</source>
        <translation>Asks for Face ID or the device passcode before content appears. Recording and dictation keep running.</translation>
    </message>
    <message>
        <source>Fragt nach Touch ID oder dem Gerätecode, bevor Inhalte erscheinen. Aufnahme und Diktat laufen weiter.</source>
        <translation>Asks for Touch ID or the device passcode before content appears. Recording and dictation keep running.</translation>
    </message>
    <message>
        <source>Fragt nach dem Gerätecode, bevor Inhalte erscheinen. Aufnahme und Diktat laufen weiter.</source>
        <translation>Asks for the device passcode before content appears. Recording and dictation keep running.</translation>
    </message>
    <message>
        <source>Fragt nach deinem Passwort, bevor Inhalte erscheinen. Sperrt auch, wenn der Bildschirm gesperrt wird. Aufnahme und Diktat laufen weiter.</source>
        <translation>Asks for your password before content appears. Also locks when the screen is locked. Recording and dictation keep running.</translation>
    </message>
    <message>
        <source>Taskleiste und Statusbereich</source>
        <translation>Task bar and status area</translation>
    </message>
    <message>
        <source>Nur Statusbereich</source>
        <translation>Status area only</translation>
    </message>
    <message>
        <source>Nur Taskleiste</source>
        <translation>Task bar only</translation>
    </message>
    <message>
        <source>Wie das System</source>
        <translation>Same as system</translation>
    </message>
    <message>
        <source>Konnte nicht geändert werden: </source>
        <translation>Couldn’t be changed: </translation>
    </message>
    <message>
        <source>Nach einem Neustart von %1 wechselt die Sprache.</source>
        <translation>The language changes after %1 restarts.</translation>
    </message>
    <message>
        <source>System</source>
        <translation>System</translation>
    </message>
    <message>
        <source>Hell</source>
        <translation>Light</translation>
    </message>
    <message>
        <source>Dunkel</source>
        <translation>Dark</translation>
    </message>
    <message>
        <source>Neue Version verfügbar</source>
        <translation>New version available</translation>
    </message>
    <message>
        <source>%1 %2 ist da.</source>
        <translation>%1 %2 is here.</translation>
    </message>
    <message>
        <source>Jetzt aktualisieren</source>
        <translation>Update now</translation>
    </message>
    <message>
        <source>Später</source>
        <translation>Later</translation>
    </message>
    <message>
        <source>Schwarz</source>
        <translation>Black</translation>
    </message>
    <message>
        <source>Glas</source>
        <translation>Glass</translation>
    </message>
    <message>
        <source>MacBook-Bildschirm (mit Notch)</source>
        <translation>MacBook screen (with notch)</translation>
    </message>
    <message>
        <source>Hauptbildschirm</source>
        <translation>Main screen</translation>
    </message>
    <message>
        <source>Bildschirm mit der Maus</source>
        <translation>Screen with the pointer</translation>
    </message>
    <message>
        <source>%1 (nicht verbunden)</source>
        <translation>%1 (not connected)</translation>
    </message>
    <message>
        <source>Die Update-Adresse ist nicht erreichbar.</source>
        <translation>The update address cannot be reached.</translation>
    </message>
    <message>
        <source>Suche nach dem Update …</source>
        <translation>Looking for the update …</translation>
    </message>
    <message>
        <source>Das Update konnte nicht geladen werden.</source>
        <translation>The update could not be downloaded.</translation>
    </message>
    <message>
        <source>Es ist keine neuere Version zu finden.</source>
        <translation>No newer version was found.</translation>
    </message>
    <message>
        <source>Das Update ist nicht signiert und wird nicht installiert.</source>
        <translation>The update is not signed and will not be installed.</translation>
    </message>
    <message>
        <source>Update wird geladen …</source>
        <translation>Downloading the update …</translation>
    </message>
    <message>
        <source>Signatur wird geprüft …</source>
        <translation>Checking the signature …</translation>
    </message>
    <message>
        <source>Die Signatur des Updates stimmt nicht. Es wird nicht installiert.</source>
        <translation>The update's signature does not match. It will not be installed.</translation>
    </message>
    <message>
        <source>Das Update konnte nicht gespeichert werden.</source>
        <translation>The update could not be saved.</translation>
    </message>
    <message>
        <source>Das Update wurde zur Installation geöffnet.</source>
        <translation>The update was opened for installation.</translation>
    </message>
    <message>
        <source>Das geprüfte Update liegt unter %1. Bitte mit der Softwareverwaltung installieren.</source>
        <translation>The verified update is at %1. Please install it with your software manager.</translation>
    </message>
    <message>
        <source>Die Region ließ sich gerade nicht ändern. Versuch es gleich noch einmal.</source>
        <translation>The region could not be changed just now. Please try again in a moment.</translation>
    </message>
</context>
<context>
    <name>AppLockPasswordField</name>
    <message>
        <source>Passwort</source>
        <translation>Password</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>LaunchAtLoginToggle</name>
    <message>
        <source>Bei der Anmeldung starten</source>
        <translation>Start at login</translation>
    </message>
    <message>
        <source>Die Arbeitsumgebung muss den Start noch erlauben.</source>
        <translation>The desktop still has to allow the start.</translation>
    </message>
    <message>
        <source>Autostart-Einstellungen öffnen</source>
        <translation>Open autostart settings</translation>
    </message>
</context>
<context>
    <name>AppBasicsSection</name>
    <message>
        <source>Anzeigen in</source>
        <translation>Show in</translation>
    </message>
    <message>
        <source>Erscheinungsbild</source>
        <translation>Appearance</translation>
    </message>
    <message>
        <source>Sprache der App</source>
        <translation>App language</translation>
    </message>
    <message>
        <source>Jetzt neu starten</source>
        <translation>Restart now</translation>
    </message>
</context>
<context>
    <name>SenderNameSection</name>
    <message>
        <source>Vorname</source>
        <translation>First name</translation>
    </message>
    <message>
        <source>Nachname (optional)</source>
        <translation>Last name (optional)</translation>
    </message>
    <message>
        <source>Nachname</source>
        <translation>Last name</translation>
    </message>
</context>
<context>
    <name>NameSection</name>
    <message>
        <source>Dein Name</source>
        <translation>Your name</translation>
    </message>
    <message>
        <source>Vor- und Nachname</source>
        <translation>First and last name</translation>
    </message>
</context>
<context>
    <name>KeltoAppDelegate</name>
    <message>
        <source>Einstellungen …</source>
        <translation>Settings …</translation>
    </message>
    <message>
        <source>%1 beenden</source>
        <translation>Quit %1</translation>
    </message>
</context>
<context>
    <name>DesktopEntry</name>
    <message>
        <source>Der Ordner %1 kann nicht angelegt werden.</source>
        <translation>The folder %1 cannot be created.</translation>
    </message>
    <message>
        <source>Der Pfad des Programms enthält Zeichen, die kein Starteintrag tragen kann.</source>
        <translation>The program’s path holds characters no start entry can carry.</translation>
    </message>
</context>
<context>
    <name>MenuBarPanelFrame</name>
    <message>
        <source>Einstellungen …</source>
        <translation>Settings …</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Quit</translation>
    </message>
</context>
<context>
    <name>IndicatorLookPicker</name>
    <message>
        <source>Aussehen</source>
        <translation>Look</translation>
    </message>
</context>
<context>
    <name>IndicatorScreenPicker</name>
    <message>
        <source>Bildschirm</source>
        <translation>Screen</translation>
    </message>
</context>
<context>
    <name>AccountSection</name>
    <message>
        <source>Profil</source>
        <translation>Profile</translation>
    </message>
    <message>
        <source>Angemeldet als</source>
        <translation>Signed in as</translation>
    </message>
    <message>
        <source>Angemeldet als %1</source>
        <translation>Signed in as %1</translation>
    </message>
    <message>
        <source>Konto löschen …</source>
        <translation>Delete account …</translation>
    </message>
    <message>
        <source>Auf diesem Computer abmelden</source>
        <translation>Sign out on this computer</translation>
    </message>
    <message>
        <source>Nicht angemeldet</source>
        <translation>Not signed in</translation>
    </message>
    <message>
        <source>Anmelden</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Zum Anmelden brauchst du nur deine E-Mail-Adresse und einen Code, den wir dir schicken. Ein Passwort gibt es nicht.</source>
        <translation>To sign in you only need your e-mail address and a code we send you. There is no password.</translation>
    </message>
    <message>
        <source>Lokaler Modus</source>
        <translation>Local mode</translation>
    </message>
    <message>
        <source>Konto erstellen</source>
        <translation>Create account</translation>
    </message>
</context>
<context>
    <name>AccountMenu</name>
    <message>
        <source>Anmelden</source>
        <translation>Sign in</translation>
    </message>
    <message>
        <source>Lokaler Modus</source>
        <translation>Local mode</translation>
    </message>
    <message>
        <source>Konto</source>
        <translation>Account</translation>
    </message>
</context>
<context>
    <name>AccountMenuPanel</name>
    <message>
        <source>Konto</source>
        <translation>Account</translation>
    </message>
    <message>
        <source>Einstellungen …</source>
        <translation>Settings …</translation>
    </message>
    <message>
        <source>Hilfe &amp; Feedback</source>
        <translation>Help &amp; feedback</translation>
    </message>
    <message>
        <source>Abmelden …</source>
        <translation>Sign out …</translation>
    </message>
</context>
<context>
    <name>AccountMenuButton</name>
    <message>
        <source>Auf diesem Computer abmelden?</source>
        <translation>Sign out on this computer?</translation>
    </message>
    <message>
        <source>Deine Daten bleiben auf diesem Computer.</source>
        <translation>Your data stays on this computer.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Abmelden</source>
        <translation>Sign out</translation>
    </message>
</context>
<context>
    <name>ZenthDevices</name>
    <message>
        <source>Mobilgerät</source>
        <translation>Mobile device</translation>
    </message>
    <message>
        <source>Computer</source>
        <translation>Computer</translation>
    </message>
    <message>
        <source>%1 · zuletzt %2</source>
        <translation>%1 · last seen %2</translation>
    </message>
</context>
<context>
    <name>ZenthDevicesSection</name>
    <message>
        <source>Geräte</source>
        <translation>Devices</translation>
    </message>
    <message>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>dieses Gerät</source>
        <translation>this device</translation>
    </message>
    <message>
        <source>Sichern</source>
        <translation>Save</translation>
    </message>
    <message>
        <source>Umbenennen</source>
        <translation>Rename</translation>
    </message>
    <message>
        <source>Abmelden</source>
        <translation>Sign out</translation>
    </message>
</context>
<context>
    <name>RecognitionRegion</name>
    <message>
        <source>EU</source>
        <translation>EU</translation>
    </message>
    <message>
        <source>USA</source>
        <translation>USA</translation>
    </message>
    <message>
        <source>Automatisch (%1)</source>
        <translation>Automatic (%1)</translation>
    </message>
    <message>
        <source>%1 (bald verfügbar)</source>
        <translation>%1 (available soon)</translation>
    </message>
    <message>
        <source>Von deiner Organisation festgelegt.</source>
        <translation>Set by your organisation.</translation>
    </message>
    <message>
        <source>Wo dein Audio erkannt wird. Automatisch richtet sich nach dem Land deiner Rechnung.</source>
        <translation>Where your audio is recognised. Automatic follows the country of your invoice.</translation>
    </message>
</context>
<context>
    <name>RecognitionRegionSection</name>
    <message>
        <source>Region</source>
        <translation>Region</translation>
    </message>
    <message>
        <source>Spracherkennung in</source>
        <translation>Speech recognition in</translation>
    </message>
</context>
<context>
    <name>ZenthModel</name>
    <message>
        <source>%1 · kommt bald</source>
        <translation>%1 · coming soon</translation>
    </message>
</context>
<context>
    <name>ZenthModelSection</name>
    <message>
        <source>KI-Modell</source>
        <translation>AI model</translation>
    </message>
    <message>
        <source>Wird geladen …</source>
        <translation>Loading …</translation>
    </message>
    <message>
        <source>KI-Modell: %1</source>
        <translation>AI model: %1</translation>
    </message>
    <message>
        <source>Fällt ein Modell aus, nimmt ZENTH automatisch das andere.</source>
        <translation>If one model fails, ZENTH takes the other one automatically.</translation>
    </message>
</context>
</TS>
