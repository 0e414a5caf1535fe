import { translate, type WorkProject } from "../../shared";

/** The note a project shows: its checkpoint, then the next step it was given. */
export function projectNote(project: Pick<WorkProject, "checkpoint" | "nextStep">): string {
  if (project.nextStep === "") return project.checkpoint;
  if (project.checkpoint !== "") return `${project.checkpoint}\n\nNext: ${project.nextStep}`;
  return translate("Next: {0}", [project.nextStep]);
}

export const projectTones = ["violet", "sky", "amber", "mint", "coral"] as const;
export type ProjectTone = (typeof projectTones)[number];

/** A project's colour follows its place in the list, so neighbours differ. */
export function projectTone(projects: readonly { id: string }[] | null | undefined, id: string | null): ProjectTone {
  const at = projects?.findIndex((p) => p.id === id) ?? -1;
  return projectTones[Math.max(0, at) % projectTones.length];
}
