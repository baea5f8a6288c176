import { PaperPlaneTilt } from '@phosphor-icons/react';
import { useState } from 'react';
import { Pressable } from '../../../shell/Pressable';
import { colors, fonts, radius, spacing } from '../../../shell/theme';
import { canSendComment, MAX_COMMENT_LENGTH } from './commentRules';
import { SwitchRow } from './SwitchRow';
import { COMMENTS_TEXTS } from './texts';
import { useSubmitComment } from './useComments';

interface CommentFormProps {
  slug: string;
  // Given for a reply: the comment it answers.
  parentId?: string;
}

type Outcome = { kind: 'confirmed'; text: string } | { kind: 'failed'; text: string } | null;

export function CommentForm({ slug, parentId }: CommentFormProps) {
  const isReply = parentId !== undefined;
  const [text, setText] = useState('');
  const [isSpoiler, setSpoiler] = useState(false);
  const [isAnonymous, setAnonymous] = useState(false);
  const [outcome, setOutcome] = useState<Outcome>(null);
  const submission = useSubmitComment(slug);
  const sending = submission.isPending;
  const sendable = canSendComment(text, sending);
  const sendText = isReply ? COMMENTS_TEXTS.sendReply : COMMENTS_TEXTS.sendComment;

  const send = () => {
    if (!sendable) return;
    setOutcome(null);
    submission.mutate(
      { body: text, isSpoiler, isAnonymous, ...(isReply ? { parentId } : {}) },
      {
        onSuccess: (confirmation) => {
          setText('');
          setSpoiler(false);
          setAnonymous(false);
          setOutcome({ kind: 'confirmed', text: confirmation });
        },
        // The text and switches stay as they were, so the user can send again.
        onError: (error) => setOutcome({ kind: 'failed', text: error.message }),
      },
    );
  };

  return (
    <div style={{ display: 'flex', flexDirection: 'column', gap: spacing.xs, marginTop: isReply ? spacing.xs : 0 }}>
      <textarea
        aria-label={isReply ? COMMENTS_TEXTS.replyBoxLabel : COMMENTS_TEXTS.commentBoxLabel}
        placeholder={isReply ? COMMENTS_TEXTS.replyPlaceholder : COMMENTS_TEXTS.commentPlaceholder}
        maxLength={MAX_COMMENT_LENGTH}
        value={text}
        onChange={(event) => {
          setText(event.target.value);
          if (outcome?.kind === 'confirmed') setOutcome(null);
        }}
        style={{
          minHeight: isReply ? 82 : 112,
          boxSizing: 'border-box',
          padding: spacing.sm,
          resize: 'vertical',
          background: colors.background,
          color: colors.text,
          border: `1px solid ${colors.border}`,
          borderRadius: radius.control,
          fontFamily: fonts.regular,
          fontSize: 'inherit',
          lineHeight: '25px',
          textAlign: 'start',
        }}
      />
      <SwitchRow label={COMMENTS_TEXTS.spoilerSwitch} on={isSpoiler} onChange={setSpoiler} />
      <SwitchRow label={COMMENTS_TEXTS.anonymousSwitch} on={isAnonymous} onChange={setAnonymous} />
      <Pressable
        aria-label={sendText}
        disabled={!sendable}
        onPress={send}
        style={{
          minHeight: 48,
          borderRadius: radius.control,
          background: colors.brand,
          color: colors.text,
          fontFamily: fonts.bold,
          display: 'flex',
          alignItems: 'center',
          justifyContent: 'center',
          gap: spacing.xs,
          opacity: sendable ? 1 : 0.45,
          cursor: sendable ? 'pointer' : 'default',
        }}
      >
        {sending ? (
          <span className="cinavo-spinner" aria-hidden="true" style={{ width: 18, height: 18 }} />
        ) : (
          <PaperPlaneTilt size={18} mirrored aria-hidden="true" />
        )}
        <span>{sendText}</span>
      </Pressable>
      {outcome ? (
        <p
          role={outcome.kind === 'failed' ? 'alert' : 'status'}
          dir="auto"
          style={{ margin: 0, color: outcome.kind === 'failed' ? colors.danger : colors.success }}
        >
          {outcome.text}
        </p>
      ) : null}
    </div>
  );
}
