import { lazy, type ReactElement } from "react";
// What the frame shows for each page, and what it hands it. The three large pages (today and end of day, tasks and projects, notes) come
// in through React.lazy, so their modules load when first shown and `loading`
// fills the content area meanwhile.
import type { Profile, QuietState } from "../../shared";
import { GeneralPage } from "../general/GeneralPage";
import { PrivacyPage } from "../privacy/PrivacyPage";
import { AboutPage } from "../help/AboutPage";
import { ContactPage } from "../help/ContactPage";
import { HoursPage } from "../hours/HoursPage";
import { ReportPage } from "../report/ReportPage";
import { BreaksPage } from "../breaks/BreaksPage";
import { QuietPage } from "../quiet/QuietPage";
import { RemindersPage } from "../reminders/RemindersPage";
import { ShortcutsPage } from "../shortcuts/ShortcutsPage";
import { PersonalityPage } from "../personality/PersonalityPage";
import type { PageId } from "./pages";
import type { StatusMessage } from "./statusLine";

export type FrameProps = {
  notify: (message: StatusMessage) => void;
  fail: (failure: unknown) => void;
  /** null until it is read, or when reading it failed. */
  profile: Profile | null;
  quiet: QuietState | null;
  paused: boolean;
  pausedUntil: string | null;
};

type Route = {
  // Shown while an on-demand page is being fetched.
  loading?: string;
  render: (page: PageId, frame: FrameProps) => ReactElement;
};

const WorkPanel = lazy(() => import("../tasks/WorkPanel"));
const DailyPanel = lazy(() => import("../daily/DailyPanel"));
const NotesPanel = lazy(() => import("../notes/NotesPanel"));

export const routes: Record<PageId, Route> = {
  today: { loading: "Getting your day ready…", render: () => <DailyPanel review={false} /> },
  review: { loading: "Getting your day ready…", render: () => <DailyPanel review /> },
  tasks: { loading: "Opening your workspace…", render: (page) => <WorkPanel key={page} mode="tasks" /> },
  projects: { loading: "Opening your workspace…", render: (page) => <WorkPanel key={page} mode="projects" /> },
  notes: { loading: "Opening your notes…", render: () => <NotesPanel /> },
  reminders: { render: (_, f) => <RemindersPage notify={f.notify} fail={f.fail} /> },
  report: { render: () => <ReportPage /> },
  breaks: {
    render: (_, f) => (
      <BreaksPage profile={f.profile} paused={f.paused} pausedUntil={f.pausedUntil} notify={f.notify} fail={f.fail} />
    ),
  },
  hours: { render: (_, f) => <HoursPage fail={f.fail} /> },
  quiet: { render: (_, f) => <QuietPage quiet={f.quiet} notify={f.notify} fail={f.fail} /> },
  personality: { render: (_, f) => <PersonalityPage fail={f.fail} /> },
  shortcuts: { render: (_, f) => <ShortcutsPage notify={f.notify} fail={f.fail} /> },
  general: { render: (_, f) => <GeneralPage fail={f.fail} /> },
  privacy: { render: (_, f) => <PrivacyPage notify={f.notify} fail={f.fail} /> },
  contact: { render: (_, f) => <ContactPage notify={f.notify} fail={f.fail} /> },
  about: { render: (_, f) => <AboutPage profile={f.profile} /> },
};

