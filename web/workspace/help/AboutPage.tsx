import { useEffect, useState } from "react";
import fontLicense from "@fontsource-variable/manrope/LICENSE?raw";
import { ActionButton, ErrorRow, SettingRow, SettingsSection, Toggle, WorkspacePage } from "../controls";
import { api, Icon, translate, useLiveQuery, type Profile, type UpdateStatus } from "../../shared";
import { ROBOT_NAME } from "../frame/pages";
import "./help.css";

const prefsScope = ["prefs"];
const prefsQuery = () => api.prefsGet();

type CheckState = "idle" | "checking" | UpdateStatus;

/** "Check for updates", the download button after a newer result, and the status line. */
export function UpdatePanel() {
  const [state, setState] = useState<CheckState>("idle");
  const check = () => {
    setState("checking");
    api.updateCheckNow().then(setState, () => setState({ status: "failed", version: null }));
  };
  const status = typeof state === "string" ? null : state;
  const line =
    status?.status === "newer"
      ? translate("Nilo {0} is ready.", [status.version ?? ""])
      : status?.status === "current"
        ? translate("You have the newest version.")
        : status?.status === "failed"
          ? translate("Couldn’t check. Are you online?")
          : "";
  return (
    <div className="update-panel help-body">
      <div className="button-row">
        <ActionButton onClick={check} disabled={state === "checking"}>
          <Icon name="restore" />
          {state === "checking" ? translate("Checking…") : translate("Check for updates")}
        </ActionButton>
        {status?.status === "newer" ? (
          <ActionButton primary onClick={() => void api.updateOpen().catch(() => undefined)}>
            <Icon name="external" />
            {translate("Download Nilo {0}", [status.version ?? ""])}
          </ActionButton>
        ) : null}
      </div>
      <p className="update-status muted" aria-live="polite">
        {line}
      </p>
    </div>
  );
}

/** The frame keeps the profile live and shows its error line; the page reads the settings itself. */
export function AboutPage({ profile }: { profile: Profile | null }) {
  const [version, setVersion] = useState("");
  useEffect(() => {
    api.appVersion().then(setVersion, () => setVersion(""));
  }, []);
  const [prefs, refresh, error] = useLiveQuery(prefsQuery, prefsScope);
  if (error) return <ErrorRow error={error} retry={refresh} />;
  const shortcut = prefs?.shortcut ?? "Ctrl+Shift+Space";
  const howTo: [string, string][] = [
    [translate("Click"), translate("Opens {0}’s menu: Today, End my day, All tasks, Projects, Reminders and focus.", [ROBOT_NAME])],
    [shortcut, translate("Add a reminder from any app.")],
    [translate("Type"), translate("“stretch at 4 pm”, “water every hour”, “walk mon wed fri 7am”, “kal subah 7 baje yoga”.")],
    [translate("Drag"), translate("Moves {0}. Double-click for a little reaction.", [ROBOT_NAME])],
    [translate("Done / Later / Skip"), translate("Answer a break. Skipping three in a row offers to space it out.")],
  ];
  const days = profile?.daysTogether ?? 0;
  return (
    <WorkspacePage className="help-page" title={translate("Help & about")} description={translate("How to use {0}, and about this app.", [ROBOT_NAME])}>
      <SettingsSection title={translate("How to use")}>
        <dl className="how-to help-body">
          {howTo.map(([label, text]) => (
            <div className="how-to-row" key={label}>
              <dt>
                <kbd className="key-box">{label}</kbd>
              </dt>
              <dd className="muted">{text}</dd>
            </div>
          ))}
        </dl>
      </SettingsSection>
      <SettingsSection title={translate("Contact us")} description={translate("A problem, or an idea for Nilo? Write to us.")}>
        <div className="help-body">
          <div className="button-row">
            <ActionButton onClick={() => (window.location.hash = "contact")}>
              <Icon name="mail" />
              {translate("Write to us")}
            </ActionButton>
          </div>
        </div>
      </SettingsSection>
      <SettingsSection
        title={translate("Updates")}
        description={translate("Once a day, {0} quietly checks the website for a newer version. Nothing about you is sent.", [ROBOT_NAME])}
      >
        <SettingRow
          label={translate("Check for updates automatically")}
          control={(id) => (
            <Toggle
              id={id}
              checked={prefs?.updateCheck !== false}
              onChange={() => void api.prefsSet({ updateCheck: prefs?.updateCheck === false }).catch(() => undefined)}
            />
          )}
        />
        <UpdatePanel />
      </SettingsSection>
      <SettingsSection title={translate("About")}>
        <div className="about-lines help-body">
          <p>{`Nilora ${version}`}</p>
          {profile ? (
            <p>
              {`${days} ${translate(days === 1 ? "day" : "days")} ${translate("together")}`}
              {profile.foundingFriend ? " · Founding Friend" : ""}
            </p>
          ) : null}
          <p className="muted">{translate("Health breaks are friendly suggestions, not medical advice.")}</p>
          <p className="muted">{translate("Voice: Pip, recorded and shaped by the Nilora sound studio.")}</p>
        </div>
      </SettingsSection>
      <SettingsSection title={translate("Font license")}>
        <details className="license-disclosure help-body">
          <summary>Manrope · SIL Open Font License 1.1</summary>
          <pre className="license-text">{fontLicense}</pre>
        </details>
      </SettingsSection>
    </WorkspacePage>
  );
}
