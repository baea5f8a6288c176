import { useState, type CSSProperties } from 'react';
import { useNavigation } from '../shell/navigator';
import { Pressable } from '../shell/Pressable';
import { showsUpdateStrip } from '../shell/routes';
import { colors, fonts, radius, spacing, type } from '../shell/theme';
import { openAppDownload, type DesktopRuntime } from './desktopRuntime';
import { isNewerVersion } from './releases';
import { UPDATE_STRIP_TEXTS as TEXTS } from './texts';
import { useDesktopRuntime, useReleaseCheck } from './useReleaseCheck';

const CONTAINER: CSSProperties = {
  width: '100%',
  boxSizing: 'border-box',
  background: colors.surface,
  paddingInline: spacing.md,
  borderBlockEnd: `1px solid ${colors.border}`,
};

const FIRST_ROW: CSSProperties = {
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'space-between',
  gap: spacing.sm,
};

const CAPTION: CSSProperties = {
  margin: 0,
  color: colors.muted,
  fontFamily: fonts.regular,
  fontSize: type.caption,
  textAlign: 'start',
  paddingBlock: spacing.xs,
};

const ERROR_LINE: CSSProperties = {
  margin: 0,
  color: colors.danger,
  fontFamily: fonts.regular,
  textAlign: 'start',
  paddingBlock: spacing.xs,
};

const TEXT_BUTTON: CSSProperties = {
  minHeight: 44,
  display: 'flex',
  alignItems: 'center',
  justifyContent: 'center',
  paddingInline: spacing.sm,
};

const TEXT_BUTTON_LABEL: CSSProperties = {
  color: colors.brandLight,
  fontFamily: fonts.semiBold,
  textAlign: 'start',
};

const NOTICE: CSSProperties = {
  display: 'flex',
  flexDirection: 'column',
  gap: spacing.xs,
  paddingBlockEnd: spacing.md,
};

const NOTICE_TITLE: CSSProperties = {
  margin: 0,
  color: colors.text,
  fontFamily: fonts.bold,
  fontSize: type.title,
  textAlign: 'start',
};

// Release notes come from the repository in whatever script they were written; they stay on the
// right edge like every other text of the strip.
const NOTES: CSSProperties = {
  margin: 0,
  color: colors.text,
  fontFamily: fonts.regular,
  textAlign: 'right',
  lineHeight: '24px',
  whiteSpace: 'pre-line',
  display: '-webkit-box',
  WebkitBoxOrient: 'vertical',
  WebkitLineClamp: 3,
  overflow: 'hidden',
};

const ACTIONS: CSSProperties = { display: 'flex', flexWrap: 'wrap', gap: spacing.sm };

const DOWNLOAD_BUTTON: CSSProperties = {
  minHeight: 44,
  paddingInline: spacing.md,
  borderRadius: radius.control,
  background: colors.brand,
  color: colors.text,
  fontFamily: fonts.bold,
};

function ReleaseStrip({ runtime }: { runtime: DesktopRuntime }) {
  const { currentPath } = useNavigation();
  const check = useReleaseCheck(runtime.platform);
  const [dismissedVersion, setDismissedVersion] = useState<string | null>(null);
  const [manualCheck, setManualCheck] = useState(false);
  const [opening, setOpening] = useState(false);
  const [openFailed, setOpenFailed] = useState(false);

  if (!showsUpdateStrip(currentPath)) return null;

  // A failed re-check hides what an earlier check found.
  const release = check.status === 'success' ? check.data : null;
  const showNotice =
    release !== null && isNewerVersion(release.version, runtime.version) && release.version !== dismissedVersion;

  const checkNow = () => {
    setManualCheck(true);
    setDismissedVersion(null);
    setOpenFailed(false);
    void check.refetch();
  };

  const download = async (url: string) => {
    setOpening(true);
    setOpenFailed(false);
    try {
      await openAppDownload(url);
    } catch {
      setOpenFailed(true);
    } finally {
      setOpening(false);
    }
  };

  let status = null;
  if (!showNotice && manualCheck && !check.isFetching) {
    if (check.status === 'error') status = <p style={ERROR_LINE}>{TEXTS.checkFailed}</p>;
    else status = <p style={CAPTION}>{release ? TEXTS.upToDate : TEXTS.noRelease}</p>;
  }

  return (
    <div style={CONTAINER}>
      <div style={FIRST_ROW}>
        <p style={CAPTION}>{`${TEXTS.appName} ${runtime.version}`}</p>
        <Pressable style={TEXT_BUTTON} disabled={check.isFetching} onPress={checkNow}>
          <span style={TEXT_BUTTON_LABEL}>{check.isFetching ? TEXTS.checking : TEXTS.check}</span>
        </Pressable>
      </div>
      <div aria-live="polite">
        {showNotice && release ? (
          <div style={NOTICE}>
            <p style={NOTICE_TITLE}>{TEXTS.noticeTitle(release.version)}</p>
            {release.notes !== '' ? (
              <p dir="auto" style={NOTES}>
                {release.notes}
              </p>
            ) : null}
            <div style={ACTIONS}>
              <Pressable style={DOWNLOAD_BUTTON} disabled={opening} onPress={() => void download(release.downloadUrl)}>
                {opening ? TEXTS.opening : TEXTS.download}
              </Pressable>
              <Pressable
                style={TEXT_BUTTON}
                onPress={() => {
                  setDismissedVersion(release.version);
                  setManualCheck(false);
                }}
              >
                <span style={TEXT_BUTTON_LABEL}>{TEXTS.later}</span>
              </Pressable>
            </div>
            {openFailed ? <p style={ERROR_LINE}>{TEXTS.openFailed}</p> : null}
            <p style={CAPTION}>{TEXTS.installHint}</p>
          </div>
        ) : (
          status
        )}
      </div>
    </div>
  );
}

// The strip's state and checks live on while it draws nothing on the full-window players.
export default function UpdateStrip() {
  const runtime = useDesktopRuntime().data ?? null;
  return runtime ? <ReleaseStrip runtime={runtime} /> : null;
}
