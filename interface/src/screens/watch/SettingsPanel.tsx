import { X } from '@phosphor-icons/react';
import type { ReactNode } from 'react';
import type { AudioType } from '../../client/titles';
import { AUDIO_LABELS, type EpisodeChip } from '../../playback/playbackOptions';
import { subtitleChipLabel } from '../../playback/subtitles';
import type { SubtitleTrack } from '../../client/titles';
import { Pressable } from '../../shell/Pressable';
import { colors, fonts, radius, spacing, type } from '../../shell/theme';
import { WATCH_TEXTS } from './texts';

function Section({ heading, children }: { heading: string; children: ReactNode }) {
  return (
    <section>
      <h3
        style={{
          margin: `${spacing.md}px 0 0`,
          color: colors.text,
          fontFamily: fonts.bold,
          fontSize: type.body,
          fontWeight: 'normal',
          textAlign: 'start',
        }}
      >
        {heading}
      </h3>
      <div style={{ display: 'flex', flexWrap: 'wrap', gap: spacing.xs, marginTop: spacing.xs }}>{children}</div>
    </section>
  );
}

function Chip({ label, selected, onPress }: { label: string; selected: boolean; onPress: () => void }) {
  return (
    <Pressable
      aria-pressed={selected}
      onPress={onPress}
      style={{
        minHeight: 44,
        padding: `0 ${spacing.sm}px`,
        boxSizing: 'border-box',
        borderRadius: radius.pill,
        border: `1px solid ${selected ? colors.brand : colors.border}`,
        background: selected ? colors.brand : 'transparent',
        color: colors.text,
        fontFamily: fonts.regular,
        fontSize: type.caption,
      }}
    >
      {label}
    </Pressable>
  );
}

export interface SubtitleSectionState {
  tracks: readonly SubtitleTrack[];
  effective: SubtitleTrack | null;
  loading: boolean;
  error: Error | null;
  retry: () => void;
}

interface SettingsPanelProps {
  qualities: readonly string[];
  quality: string | undefined;
  audioTypes: readonly AudioType[];
  audio: AudioType | undefined;
  subtitles: SubtitleSectionState;
  // Absent for a film.
  episodes: readonly EpisodeChip[] | null;
  season: number;
  episode: number;
  onClose: () => void;
  onQuality: (quality: string) => void;
  onAudio: (audio: AudioType) => void;
  onSubtitle: (id: string | null) => void;
  onEpisode: (chip: EpisodeChip) => void;
}

export function SettingsPanel(props: SettingsPanelProps) {
  const { subtitles } = props;
  return (
    <>
      <Pressable
        aria-label={WATCH_TEXTS.closeSettingsBackdrop}
        onPress={props.onClose}
        style={{ position: 'absolute', inset: 0, zIndex: 3, background: 'rgba(0,0,0,0.18)', cursor: 'default' }}
      />
      <div
        role="dialog"
        aria-label={WATCH_TEXTS.settingsHeading}
        style={{
          position: 'absolute',
          insetInline: spacing.md,
          bottom: 30,
          zIndex: 4,
          maxHeight: '75%',
          overflowY: 'auto',
          padding: spacing.sm,
          boxSizing: 'border-box',
          borderRadius: radius.control,
          background: 'rgba(6,8,16,0.78)',
          color: colors.text,
        }}
      >
        <div style={{ minHeight: 44, display: 'flex', alignItems: 'center', justifyContent: 'space-between' }}>
          <h2 style={{ margin: 0, fontFamily: fonts.bold, fontSize: type.base, fontWeight: 'normal' }}>
            {WATCH_TEXTS.settingsHeading}
          </h2>
          <Pressable
            aria-label={WATCH_TEXTS.closeSettings}
            onPress={props.onClose}
            style={{ width: 44, height: 44, display: 'flex', alignItems: 'center', justifyContent: 'center' }}
          >
            <X size={20} aria-hidden="true" />
          </Pressable>
        </div>
        <Section heading={WATCH_TEXTS.qualityHeading}>
          {props.qualities.map((quality) => (
            <Chip
              key={quality}
              label={quality}
              selected={quality === props.quality}
              onPress={() => props.onQuality(quality)}
            />
          ))}
        </Section>
        <Section heading={WATCH_TEXTS.audioHeading}>
          {props.audioTypes.map((audio) => (
            <Chip
              key={audio}
              label={AUDIO_LABELS[audio]}
              selected={audio === props.audio}
              onPress={() => props.onAudio(audio)}
            />
          ))}
        </Section>
        <Section heading={WATCH_TEXTS.subtitleHeading}>
          <Chip
            label={WATCH_TEXTS.subtitleOff}
            selected={subtitles.effective === null}
            onPress={() => props.onSubtitle(null)}
          />
          {subtitles.tracks.map((track) => (
            <Chip
              key={track.id}
              label={subtitleChipLabel(track)}
              selected={track.id === subtitles.effective?.id}
              onPress={() => props.onSubtitle(track.id)}
            />
          ))}
        </Section>
        {subtitles.loading ? (
          <p style={{ margin: `${spacing.sm}px 0 0`, color: colors.muted, fontSize: type.caption, textAlign: 'start' }}>
            {WATCH_TEXTS.subtitleLoading}
          </p>
        ) : null}
        {subtitles.error ? (
          <Pressable
            aria-label={WATCH_TEXTS.subtitleRetryLabel}
            onPress={subtitles.retry}
            style={{
              minHeight: 44,
              width: '100%',
              color: colors.danger,
              fontFamily: fonts.bold,
              textAlign: 'start',
            }}
          >
            {`${subtitles.error.message}${WATCH_TEXTS.subtitleRetrySuffix}`}
          </Pressable>
        ) : null}
        {props.episodes ? (
          <Section heading={WATCH_TEXTS.episodeHeading}>
            {props.episodes.map((chip) => (
              <Chip
                key={`${chip.season}-${chip.episode}`}
                label={chip.label}
                selected={chip.season === props.season && chip.episode === props.episode}
                onPress={() => props.onEpisode(chip)}
              />
            ))}
          </Section>
        ) : null}
      </div>
    </>
  );
}
