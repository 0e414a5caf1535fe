import { ErrorRow, Select, SettingRow, SettingsSection, ThemeSwitch, Toggle, WorkspacePage } from "../controls";
import { api, signInText, systemText, translate, useLiveQuery, type Prefs } from "../../shared";
import { ROBOT_NAME } from "../frame/pages";

// What the page reads may lack keys: a missing one shows its default.
type GeneralPrefs = Partial<Prefs>;

const prefsScope = ["prefs"];
const prefsQuery = (): Promise<GeneralPrefs> => api.prefsGet();

// Language names read the same in both languages, so a reader can always find their own.
const languageOptions = [
  { value: "en", label: "English" },
  { value: "hinglish", label: "Hinglish" },
];

const onlyWhenNeeded = {
  label: "Show Nilo only when needed",
  description:
    "Keep {0} hidden until a reminder or an action needs your attention. Nilo will appear without taking focus, then hide again when you dismiss it. Use {1} to open Settings anytime.",
  noShortcut: "your Settings shortcut",
  shortcutLabel: "Settings shortcut",
  shortcutDescription: "Use this shortcut to open Settings when {0} is hidden. Change it in Keyboard shortcuts.",
};

type SwitchKey = "roam" | "showOnlyWhenNeeded" | "reducedMotion" | "autostart";

/** Appearance & startup: every control shows the stored value and saves one key at a time. */
export function GeneralPage({ fail }: { fail: (failure: unknown) => void }) {
  const [prefs, refresh, error] = useLiveQuery(prefsQuery, prefsScope);
  if (error) return <ErrorRow error={error} retry={refresh} />;
  if (!prefs) return null;

  // The page keeps no value of its own: the change event brings the stored one back.
  const save = (patch: GeneralPrefs) => {
    api.prefsSet(patch).catch(fail);
  };
  const shortcut = prefs.navigationShortcuts?.general ?? "";
  const sizeOptions = [
    { value: "96", label: translate("Small") },
    { value: "128", label: translate("Medium") },
    { value: "160", label: translate("Large") },
  ];
  const toggle = (key: SwitchKey) => (id: string) => (
    <Toggle id={id} checked={prefs[key] === true} onChange={() => save({ [key]: !(prefs[key] === true) })} />
  );

  return (
    <WorkspacePage
      title={translate("Appearance & startup")}
      description={translate("How {0} looks and moves on your screen, and when it starts.", [ROBOT_NAME])}
    >
      <SettingsSection
        title={translate("Language")}
        description={translate(
          "Choose the language for every screen and notification. Your own notes, tasks and reminders keep their original wording.",
        )}
      >
        <SettingRow
          label={translate("App language")}
          description={translate("English or Hinglish (Hindi written in English letters).")}
          control={(id) => (
            <Select
              id={id}
              value={prefs.language ?? "en"}
              options={languageOptions}
              onChange={(language) => save({ language: language as Prefs["language"] })}
            />
          )}
        />
      </SettingsSection>
      <SettingsSection title={translate("On screen")}>
        <SettingRow
          label={translate("Theme")}
          description={translate(systemText("Light or dark windows for Nilo. Auto follows your Windows setting."))}
          control={() => <ThemeSwitch labels />}
        />
        <SettingRow
          label={translate("Size")}
          description={translate("How big {0} is at the bottom of your screen.", [ROBOT_NAME])}
          control={(id) => (
            <Select
              id={id}
              label={translate("Nilo size")}
              value={String(prefs.robotSize ?? "")}
              options={sizeOptions}
              onChange={(size) => save({ robotSize: Number(size) })}
            />
          )}
        />
        <SettingRow
          label={translate("Walk around")}
          description={translate(
            "{0} takes little walks along the bottom of the screen. When off, it stays in one place.",
            [ROBOT_NAME],
          )}
          control={toggle("roam")}
        />
        <SettingRow
          label={translate(onlyWhenNeeded.label)}
          description={translate(onlyWhenNeeded.description, [
            ROBOT_NAME,
            shortcut || translate(onlyWhenNeeded.noShortcut),
          ])}
          control={toggle("showOnlyWhenNeeded")}
        />
        <SettingRow
          label={translate(onlyWhenNeeded.shortcutLabel)}
          description={translate(onlyWhenNeeded.shortcutDescription, [ROBOT_NAME])}
          control={(id) => (
            <kbd id={id} className="key-box">
              {shortcut || translate("Off")}
            </kbd>
          )}
        />
        <SettingRow
          label={translate("Reduce motion")}
          description={translate(
            systemText("Fewer and calmer animations. If Windows animations are turned off, this is always followed."),
          )}
          control={toggle("reducedMotion")}
        />
      </SettingsSection>
      <SettingsSection title={translate("Startup")}>
        <SettingRow
          label={translate(signInText("Start with Windows"))}
          description={translate(
            "{0} opens by itself when you sign in, so breaks and reminders are never missed.",
            [ROBOT_NAME],
          )}
          control={toggle("autostart")}
        />
      </SettingsSection>
    </WorkspacePage>
  );
}
