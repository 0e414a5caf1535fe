// Reminders & quiet mode: pausing break reminders and chat, and quiet mode.
import { useState } from "react";
import { ActionButton, DurationInput, SectionBody, SettingRow, SettingsSection, Toggle, WorkspacePage } from "../controls";
import { api, clockTimeText, minutesText, translate, type QuietState } from "../../shared";
import { minutesUntilMidnight } from "../../shared/voice/timers";
import type { StatusMessage } from "../frame/statusLine";

export type QuietPageProps = {
  /** The last quiet answer; null before the first one. */
  quiet: QuietState | null;
  notify: (message: StatusMessage) => void;
  fail: (failure: unknown) => void;
};

const DEFAULT_PAUSE = 60;

export function QuietPage({ quiet, notify, fail }: QuietPageProps) {
  const [pauseMinutes, setPauseMinutes] = useState(DEFAULT_PAUSE);
  if (!quiet) return null;

  const pause = (minutes: number, text: string) => {
    api.nudgesPause(minutes).then(
      () => notify(minutes === 0 ? { text } : { text, undo: () => api.nudgesPause(0) }),
      fail,
    );
  };

  return (
    <WorkspacePage
      title={translate("Reminders & quiet mode")}
      description={translate(
        "Choose which interruptions to pause. To start a work timer and record focus time, use Focus on Today or in Nilo’s menu.",
      )}
    >
      <SettingsSection title={translate("Break reminders & chat")}>
        {quiet.pausedUntilMs !== null ? (
          <SettingRow
            label={translate("Break reminders and chat are paused")}
            description={translate("Until {0}. You can resume them at any time.", [clockTimeText(quiet.pausedUntilMs)])}
            control={() => (
              <ActionButton primary onClick={() => pause(0, translate("Break reminders and chat are back on"))}>
                {translate("Resume break reminders")}
              </ActionButton>
            )}
          />
        ) : (
          <SettingRow
            label={translate("Pause break reminders")}
            description={
              <>
                {translate("Pause water, stretch and other break suggestions, plus Nilo’s chat. No work timer starts.")}{" "}
                <button
                  type="button"
                  className="text-button"
                  onClick={() => pause(minutesUntilMidnight(new Date()), translate("Break reminders and chat paused for today"))}
                >
                  {translate("Pause for the rest of today")}
                </button>
              </>
            }
            control={(id) => (
              <div className="quiet-pause">
                <DurationInput
                  id={id}
                  label={translate("Pause for")}
                  minutes={pauseMinutes}
                  min={5}
                  max={1440}
                  units={["minutes", "hours"]}
                  onChange={setPauseMinutes}
                />
                <ActionButton
                  primary
                  onClick={() => pause(pauseMinutes, translate("Break reminders and chat paused for {0}", [minutesText(pauseMinutes)]))}
                >
                  {translate("Pause break reminders")}
                </ActionButton>
              </div>
            )}
          />
        )}
        <SectionBody>
          <p className="card-footer-text">
            {translate(
              quiet.dnd
                ? "Scheduled reminders wait while Quiet mode is on."
                : "Scheduled reminders still arrive unless Focus or Quiet mode is on.",
            )}
          </p>
        </SectionBody>
      </SettingsSection>
      <SettingsSection title={translate("Quiet mode")}>
        <SettingRow
          label={translate("Hold all reminder popups")}
          description={translate(
            "Quiet mode holds scheduled reminders too, until you turn it off. Pending reminders appear as a badge. No work timer starts.",
          )}
          control={(id) => (
            <Toggle
              id={id}
              checked={quiet.dnd}
              label={translate("Hold all reminder popups")}
              onChange={(on) => {
                api.dndSet(on).catch(fail);
              }}
            />
          )}
        />
      </SettingsSection>
    </WorkspacePage>
  );
}

export default QuietPage;
